// The GPU pipeline's test fixtures, compiled into this suite too.
#include "../gpu/GpuTestSupport.cpp"
