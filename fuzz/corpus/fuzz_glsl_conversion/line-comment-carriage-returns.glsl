#vercs fa 380 espr
/*s fa 380 espr
/* c on t;
/" c */ //eiforwp d
 vec3 c
