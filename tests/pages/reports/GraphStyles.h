// Graph style files of the test satellite.
#pragma once
#include <cstdint>
#include <string>

namespace rptwin {

// A Time XY style of the satellite's fixed x and y, in the colour of the index.
inline std::string GraphStyle(const std::string& name, int32_t type, int32_t color,
                              double viewable = 600) {
  // Gathers the Element blocks of the style's second line first, because the return expression
  // places them in the middle of the text, just before that line's END Line.
  std::string elements;
  // x comes before y, and the tests rely on it by taking entries[0] and entries[1] of the second
  // line; a third name here would also need that line's NumElements, written as 2 below, to
  // change.
  for (const char* c : {"x", "y"})
    elements +=
        std::string("BEGIN Element\n\tName\t\tCartesian Position-Fixed-") + c + "\n\tTitle\t\t" +
        c + "\n\tService\t\tCartPos\n\tType\t\tFixed\n\tElement\t\t" + c +
        "\n\tDataType\t\t0\n\tUnitType\t\t0\n\tLineStyle\t\t0\n\tLineWidth\t\t1\n\tLineColor\t\t" +
        std::to_string(color) + "\n\tPointStyle\t\t0\n\tPointSize\t\t0\n\tPointColor\t\t" +
        std::to_string(color) + "\n\tUseScenUnits\t\tYes\nEND Element\n";
  return "pyx.v.4.0\n\nBEGIN ReportStyle\nName\t\t" + name +
         "\n\nBEGIN ClassId\n\tClass\t\tSatellite\nEND ClassId\n\nBEGIN Header\n\tStyleType\t\t" +
         std::to_string(type) +
         "\n\tTitle\t\tPosition\n\tDate\t\tNo\n\tName\t\tYes\n\tNumAnnotations\t\t5\n\tViewableDura"
         "tion\t\t" +
         std::to_string(viewable) +
         "\n\tNumSections\t\t1\nEND Header\n\nBEGIN Section\n\tName\t\tSection "
         "1\n\tClassName\t\tSatellite\n\tNameInTitle\t\tNo\n"
         "\tExpandMethod\t\t0\n\tPropMask\t\t2\n\tShowIntervals\t\tNo\n\tNumIntervals\t\t0\n\tNumLi"
         "nes\t\t2\n\n"
         "BEGIN Line\n\tName\t\tLine 1\n\tTitle\t\tTime\n\tNumElements\t\t1\n\nBEGIN "
         "Element\n\tName\t\tCartesian Position-Fixed-Time\n"
         "\tIsIndepVar\t\tYes\n\tIndepVarName\t\tTime\n\tTitle\t\tTime\n\tService\t\tCartPos\n\tTyp"
         "e\t\tFixed\n\tElement\t\tTime\n"
         "\tDataType\t\t0\n\tUnitType\t\t2\n\tUseScenUnits\t\tYes\nEND Element\nEND Line\n\n"
         "BEGIN Line\n\tName\t\tLine 2\n\tTitle\t\tPosition\n\tNumElements\t\t2\n\n" +
         elements + "END Line\nEND Section\nEND ReportStyle\n";
}

}  // namespace rptwin
