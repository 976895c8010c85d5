#version 300 es
precision mediump float;
/* c */ // d
invariant gl_Position;
uniform lowp vec4 c;
void main(){}
