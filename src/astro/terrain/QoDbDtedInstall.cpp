/*
 * Binds reader functions to the format codes, leaving the world terrain's format to a call of its
 * own.
 */
#include "astro/terrain/QoDbDtedReaders.h"

void QoDbDtedInstallReaders(QoErr& err) {
  QoDbDtedSetReaders(QO_DTED_MUSE, QoDbDtedMrasReadHeader, QoDbDtedMrasReadGrid, err);
  QoDbDtedSetReaders(QO_DTED_NIMA, QoDbDtedNimaReadHeader, QoDbDtedNimaReadGrid, err);
  // Has to follow the QoDbDtedSetReaders call for this code, which removes a shortcut.
  QoDbDtedSetPointReader(QO_DTED_NIMA, QoDbDtedNimaPointHeight, err);
  QoDbDtedSetReaders(QO_DTED_DEM, QoDbDtedDtemReadHeader, QoDbDtedDtemReadGrid, err);
}

void QoDbDtedInstallWorldTerrain(QoErr& err) {
  QoDbDtedSetReaders(QO_DTED_QRV, QoDbDtedMtopReadHeader, QoDbDtedMtopReadGrid, err);
}
