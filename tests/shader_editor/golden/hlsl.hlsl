float4 main(float2 uv : TEXCOORD0) : SV_Target
{
    float4 c = tex2D(s, uv) * lerp(0.2, 0.8, uv.x);
    return saturate(c);
}
