// The catalogue-like mix of element sets the SGP4 benchmark and its peer script
// (tools/bench_sgp4_peers.py) both draw: verification sets, set k taking base k modulo the
// count with its node and mean anomaly turned by k.
#pragma once
#include <cstdio>
#include <string>

// clang-format off
inline const char* const kSgp4NearEarth[][2] = {
  {"1 00005U 58002B   00179.78495062  .00000023  00000-0  28098-4 0  4753",
   "2 00005  34.2682 348.7242 1859667 331.7664  19.3264 10.82419157413667"},
  {"1 06251U 62025E   06176.82412014  .00008885  00000-0  12808-3 0  3985",
   "2 06251  58.0579  54.0425 0030035 139.1568 221.1854 15.56387291  6774"},
  {"1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836",
   "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550"},
  {"1 28350U 04020A   06167.21788666  .16154492  76267-5  18678-3 0  8894",
   "2 28350  64.9977 345.6130 0024870 260.7578  99.9590 16.47856722116490"},
  {"1 88888U          80275.98708465  .00073094  13844-3  66816-4 0    87",
   "2 88888  72.8435 115.9689 0086731  52.6988 110.5714 16.05824518  1058"},
};
inline const char* const kSgp4DeepSpace[][2] = {
  {"1 08195U 75081A   06176.33215444  .00000099  00000-0  11873-3 0   813",
   "2 08195  64.1586 279.0717 6877146 264.7651  20.2257  2.00491383225656"},
  {"1 14128U 83058A   06176.02844893 -.00000158  00000-0  10000-3 0  9627",
   "2 14128  11.4384  35.2134 0011562  26.4582 333.5652  0.98870114 46093"},
  {"1 28626U 05008A   06176.46683397 -.00000205  00000-0  10000-3 0  2190",
   "2 28626   0.0019 286.9433 0000335  13.7918  55.6504  1.00270176  4891"},
  {"1 23599U 95029B   06171.76535463  .00085586  12891-6  12956-2 0  2905",
   "2 23599   6.9327   0.2849 5782022 274.4436  25.2425  4.47796565123555"},
};
// clang-format on

// Set k of the mix from a base: node and mean anomaly turned by k (degrees, two decimals).
inline void Sgp4MixSet(const char* const base[2], int k, std::string& l1, std::string& l2) {
  l1 = base[0];
  l2 = base[1];
  double node = std::stod(l2.substr(17, 8)) + (k * 37) % 360;
  double ma = std::stod(l2.substr(43, 8)) + (k * 101) % 360;
  while (node >= 360) node -= 360;
  while (ma >= 360) ma -= 360;
  char buf[16];
  snprintf(buf, sizeof buf, "%8.4f", node);
  l2.replace(17, 8, buf);
  snprintf(buf, sizeof buf, "%8.4f", ma);
  l2.replace(43, 8, buf);
}
