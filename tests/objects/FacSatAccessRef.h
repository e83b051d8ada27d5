// The facility-to-satellite access reference of tools/make_access_reference.py
// (tests/data/access/fac_sat_access.txt): the site, its limits and each access with the
// constraints that begin and end it.
#pragma once
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ivtest {

struct FacSatAccessRef {
  double lat = 0, lon = 0, alt = 0, minEl = 0, maxRange = 0;
  struct Access {
    double start, stop;
    std::string startLimit, stopLimit;
  };
  std::vector<Access> accesses;
};

inline FacSatAccessRef ReadFacSatAccessRef() {
  FacSatAccessRef r;
  std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/access/fac_sat_access.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string key;
    s >> key;
    if (key == "SITE")
      s >> r.lat >> r.lon >> r.alt;
    else if (key == "MINEL")
      s >> r.minEl;
    else if (key == "MAXRANGE")
      s >> r.maxRange;
    else if (key == "ACCESS") {
      FacSatAccessRef::Access a;
      s >> a.start >> a.stop >> a.startLimit >> a.stopLimit;
      r.accesses.push_back(a);
    }
  }
  return r;
}

}  // namespace ivtest
