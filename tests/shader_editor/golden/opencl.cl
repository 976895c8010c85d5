__kernel void scale(__global float4* data, const int n)
{
    int id = get_global_id(0); // index
    if (id < n) data[id] = data[id] * 2.5f;
    char c; unsigned u;
}
