/* open
still */ int i;
a */ b /* c
inside
the end */ float x; // line
// a line comment with /* inside
int j; /* see http://host/path */ int k;
/*/ not closed by its own slash
*/ vec3 v;
/* one line */
/**/ int m = 3;
