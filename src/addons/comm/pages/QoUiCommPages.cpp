/*
 * Joins the method tables of separate pages into one table per class and hands each out as a
 * pointer and a count. The transmitter and receiver tables are the definition, editor, antenna and
 * help rows strung together; the Basic and Sun constraint tables are the shared ones with one help
 * handler exchanged. Each joined table is a function-local static, built at the first call and
 * kept until the program ends, so the pointers handed out stay valid.
 */
#include "addons/comm/pages/QoUiCommPages.h"

#include <cstring>
#include <vector>

#include "addons/comm/pages/QoUiAntGfx.h"
#include "addons/comm/pages/QoUiCoGL.h"
#include "addons/comm/pages/QoUiPolyEdit.h"
#include "addons/comm/pages/QoUiRfOptions.h"
#include "pages/QoUiPageRecord.h"

namespace {

constexpr char kHelpBasic[] = "<comm>Basic_Constraints";
constexpr char kHelpSun[] = "<comm>Sun_Constraints";
constexpr char kHelpTemporal[] = "<comm>Temporal_Constraints";

using TableFn = const QoTMethod* (*)(int32_t*);

// Copies the rows, so the source table stays as it is; a table that reports 0 rows adds nothing.
void Append(std::vector<QoTMethod>& v, TableFn fn) {
  int32_t n = 0;
  const QoTMethod* t = fn(&n);
  v.insert(v.end(), t, t + n);
}
const QoTMethod* CommParams(int32_t* count) { return QoUiAntParamMethods(QO_ANT_COMM, count); }

const QoTMethod kTemporalHelp[] = {
    {"UiHelpConstraintsTemporal", qouipage::HelpH<kHelpTemporal>, 0}};
const QoTMethod* TemporalHelp(int32_t* count) {
  if (count) *count = 1;
  return kTemporalHelp;
}

// The shared constraint page with its help row answering the communication keyword.
std::vector<QoTMethod> WithHelp(TableFn shared, const char* helpMessage, QoTHandlerFn help) {
  std::vector<QoTMethod> v;
  Append(v, shared);
  // The handler changes in the copy alone, so other users of the shared table keep their help. A
  // table without that row comes back unchanged.
  for (QoTMethod& m : v)
    if (std::strcmp(m.name, helpMessage) == 0) m.handler = help;
  return v;
}

// The pointer aims into v, so v must outlive its use, as the statics below do.
const QoTMethod* Answer(const std::vector<QoTMethod>& v, int32_t* count) {
  if (count) *count = static_cast<int32_t>(v.size());
  return v.data();
}

}  // namespace

const QoTMethod* QoUiXmPageMethods(int32_t* count) {
  static const std::vector<QoTMethod> v = [] {
    std::vector<QoTMethod> t;
    for (TableFn fn : {QoUiXmDefnTable, QoUiPolyEditMethods, QoUiCoGLMethods, CommParams,
                       QoUiAntGfxMethods, TemporalHelp})
      Append(t, fn);
    return t;
  }();
  return Answer(v, count);
}

const QoTMethod* QoUiRcPageMethods(int32_t* count) {
  static const std::vector<QoTMethod> v = [] {
    std::vector<QoTMethod> t;
    for (TableFn fn : {QoUiRcDefnTable, QoUiRfOptionsMethods, QoUiCoGLMethods, CommParams,
                       QoUiAntGfxMethods, TemporalHelp})
      Append(t, fn);
    return t;
  }();
  return Answer(v, count);
}

const QoTMethod* QoUiCommBscCnstMethods(int32_t* count) {
  static const std::vector<QoTMethod> v =
      WithHelp(QoUiBscCnstMethods, "UiHelpConstraintsBasic", qouipage::HelpH<kHelpBasic>);
  return Answer(v, count);
}

const QoTMethod* QoUiCommSunCnstMethods(int32_t* count) {
  static const std::vector<QoTMethod> v =
      WithHelp(QoUiSunCnstMethods, "UiHelpConstraintsSun", qouipage::HelpH<kHelpSun>);
  return Answer(v, count);
}
