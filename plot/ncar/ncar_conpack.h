// CONPACK: parameters, the rectangular-grid set-up, levels, area maps,
// labels and lines.
#pragma once

#include <string>
#include <string_view>

namespace ncar {

void cpseti(std::string_view name, int value);
void cpsetr(std::string_view name, float value);
void cpsetc(std::string_view name, std::string_view value);
int cpgeti(std::string_view name);
std::string cpgetc(std::string_view name);
float cpgetr(std::string_view name);
void cprect(const float* z, int kz, int mz, int nz, float* rwrk, int lrwk, int* iwrk, int liwk);
void cppkcl(const float* z, float* rwrk, int* iwrk);
void cpclam(const float* z, float* rwrk, int* iwrk, int* iam);
void cplbam(const float* z, float* rwrk, int* iwrk, int* iam);
void cplbdr(const float* z, float* rwrk, int* iwrk);
// CPCLDM with the library's own line routine CPDRPL (recorded per piece).
void cpcldm(const float* z, float* rwrk, int* iwrk, int* iam);

}  // namespace ncar
