// The engine's covariance file PE_SEMat.bin: its header, parameter codes and packed matrix
// rows, and the decoding of the parameter codes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct QoTODCovMatrix {
  std::vector<double> codes;              // q parameter codes
  std::vector<std::vector<double>> rows;  // row j holds the q - j values from its diagonal on
};

// Reads the file; 0, 305 when it cannot be opened, -1 (why in `why`) when its counts do not
// fit the file. `used` is the matrix the satellites take (the second when the header's A is
// above 0).
int32_t QoODReadCovarianceFile(const std::string& path, QoTODCovMatrix& used,
                               std::string* why = nullptr);

struct QoTODParamCode {
  int32_t kind;  // 0 satellite state, 1 arc parameter, others
  int32_t arc;
  int32_t group;  // kind 0: the component group and component
  int32_t component;
  int32_t trackingId;  // kind 0
  int32_t subKind;     // kind 1
};
QoTODParamCode QoODDecodeParamCode(double code);

// The 21 packed values of the satellite whose first kind-0 code has the tracking ID; false
// when the matrix has none or its rows are too short.
bool QoODSatelliteCovariance(const QoTODCovMatrix& m, int32_t trackingId, double out[21]);
