// Solar flux files of the lifetime estimate: the input is read as a flux file; whatever it
// holds, the table keeps at most its room, and a table read without error starts in a month
// of the year and holds consecutive months.
#include "FuzzSupport.h"
#include "astro/propagators/lifetime/QoVeLt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const std::string path = pyxfuzz::InputFile("flux.dat", data, size);
  static QoTVeLtFluxTable table;
  table = QoTVeLtFluxTable{};
  QoErr err = 0;
  QoVeLtReadFluxFile(path.c_str(), &table, err);
  if (err != 0 && err != QO_LT_FLUX_ERROR) pyxfuzz::Fault("an error other than 5");
  if (table.count > QO_VE_LT_FLUX_ROWS) pyxfuzz::Fault("more rows than the table holds");
  if (err == 0) {
    if (table.startMonth < 1 || table.startMonth > 12)
      pyxfuzz::Fault("a start month outside the year");
    for (int32_t k = 0; k < table.count; ++k) {
      const int64_t want = int64_t{table.startMonth} + 12 * int64_t{table.startYear} + k;
      if (int64_t{table.month[k]} + 12 * int64_t{table.year[k]} != want)
        pyxfuzz::Fault("a row that is not the next month, read without error");
    }
  }
  QoUtErrorResetForTest();
  return 0;
}
