// One 1-2-1 smoothing pass along j and then along i over a whole array
// a(idm, *) of extent ii by jj (column-major); flag points stay flag and are
// never used as neighbours; the edge point stands in for the missing
// neighbour. b is scratch of the same shape.
#pragma once

void filtr1(float* a, float* b, int idm, int ii, int jj);
