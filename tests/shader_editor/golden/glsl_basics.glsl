#version 300 es
precision mediump float;
uniform sampler2D sTexture;
in vec2 vTexCoord;
out vec4 fragColour;
#define N 4 // count
  #  ifdef USE_FOG
void main()
{
    vec4 c = mix(a, b, 0.5);
    float f = 1.5f;
    float g = 1e5 + .5 + 0x1F + 10;
    a = b; /* note */ c = d;
    x /* one */ y /* two */ z
    int sizeof_x = sizeof(int); // sizeof is a keyword and a type
    gl_FragColor = texture2D(sTexture, vTexCoord) * vec4(2.0);
    if (c.x > 0.25) discard;
}
