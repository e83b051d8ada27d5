/*
 * Connects a vehicle's DIS record to two editing pages through heap-allocated value blocks. Each
 * page's Init copies the record into a new block, its layout binds widgets to offsets inside that
 * block, and its Apply reads the block back. Entity Output writes its values straight into the
 * vehicle's state. Entity Received instead hands a newly chosen model to the vehicle by command
 * and, if the user agrees, adds a translation to the scenario's settings. Both pages walk the
 * seven entity type codes by one shared index from Kind to Extra.
 */
#include "addons/dis/pages/QoUiVeDis.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "addons/dis/pages/QoUiScDis.h"
#include "addons/dis/pages/QoUiScDisRows.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "pages/QoUiPageRecord.h"

using namespace qouidis;

namespace {

constexpr const char* kSrc = "QoUiVeDisI";
constexpr const char* kCodeNames[7] = {"Kind",         "Domain",   "Country", "Category",
                                       "Sub Category", "Specific", "Extra"};
// Indexed like kCodeNames. Country, index 2, is 16 bits wide and the other codes are single
// octets, so the limits must match the masks in SetCode.
constexpr int32_t kCodeMax[7] = {255, 255, 65535, 255, 255, 255, 255};

QoTDISVehicle* Veh(QoWord data) { return reinterpret_cast<QoTDISVehicle*>(data); }

// Finds an 8-bit code by its offset. The 0 at index 2 only fills the slot: Country is not an
// octet, so callers must handle k == 2 themselves, as Code and SetCode do.
const uint8_t* Codes8(const QoTDISEntityType& t, int k) {
  static const size_t off[7] = {offsetof(QoTDISEntityType, kind),
                                offsetof(QoTDISEntityType, domain),
                                0,
                                offsetof(QoTDISEntityType, category),
                                offsetof(QoTDISEntityType, subcategory),
                                offsetof(QoTDISEntityType, specific),
                                offsetof(QoTDISEntityType, extra)};
  return reinterpret_cast<const uint8_t*>(&t) + off[k];
}
int32_t Code(const QoTDISEntityType& t, int k) { return k == 2 ? t.country : *Codes8(t, k); }
void SetCode(QoTDISEntityType& t, int k, double v) {
  // Going through a signed 64-bit integer keeps a negative double well defined before the mask: -1
  // ends as 255 in an octet, and 256 wraps to 0.
  const auto n = static_cast<uint32_t>(static_cast<int64_t>(v));
  if (k == 2)
    t.country = static_cast<uint16_t>(n & 0xffff);
  else
    *const_cast<uint8_t*>(Codes8(t, k)) = static_cast<uint8_t>(n & 0xff);
}

// An empty result means that no home directory was found or that path is null. The file chooser
// then starts without a directory, and QoUiVeDisRcvModelChosen takes the file name alone.
std::string ModelDir(const char* path) {
  QoErr e = 0;
  auto* home =
      path ? reinterpret_cast<const char*>(ExecFirst(path, QO_UPLOCAL, "Home", 0, e)) : nullptr;
  return !e && home ? std::string(home) + "/PyxData/Ebo/Models" : "";
}

// Either kind of slash ends the directory part, so "a/b\c.mdl" gives "c.mdl"; a name without a
// slash comes back whole.
std::string BaseName(const std::string& p) {
  const size_t cut = p.find_last_of("/\\");
  return cut == std::string::npos ? p : p.substr(cut + 1);
}

// ---- Entity Output
const QoTUiLayout& OutLayout() {
  // Built once, on the first call. The bindings hold offsets and not addresses, so this one layout
  // serves every block of the page.
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 2;
    using B = QoTUiVeDisOut;
    x.bindings.push_back({QO_UI_CHECK, 1, 1, At(offsetof(B, enable)), "Output Enabled"});
    // Label and edit ids go in pairs: k = 0 takes 10 and 11, k = 17 takes 44 and 45, which stays
    // below the marking's 50 and 51. The groups open just before the first code of each type, at
    // fields 4 and 11, so the field order in the block and these two indices must change together.
    for (int k = 0; k < 18; ++k) {
      if (k == 4) x.bindings.push_back({QO_UI_GROUP, 90, 1, nullptr, "Primary Entity Type"});
      if (k == 11) x.bindings.push_back({QO_UI_GROUP, 91, 1, nullptr, "Alternative Entity Type"});
      x.bindings.push_back(
          {QO_UI_STATIC, 10 + 2 * k, 1, At(offsetof(B, labels) + k * sizeof(QoTUiStatic)), ""});
      x.bindings.push_back(
          {QO_UI_EDIT, 11 + 2 * k, 1, At(offsetof(B, fields) + k * sizeof(QoTUiEdit)), ""});
    }
    // The marking has an edit of its own outside fields, but its label is the last of the 19 in
    // labels.
    x.bindings.push_back(
        {QO_UI_STATIC, 50, 1, At(offsetof(B, labels) + 18 * sizeof(QoTUiStatic)), ""});
    x.bindings.push_back({QO_UI_EDIT, 51, 1, At(offsetof(B, marking)), ""});
    return x;
  }();
  return l;
}

// Allocates the block that the page's Free handler later deletes. A null vehicle is reported
// before anything is allocated.
QoWord OutInitH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTDISVehicle* v = Veh(data);
  if (!v) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  auto* b = new QoTUiVeDisOut;
  const QoTDISEState& s = v->estate;
  b->enable.value = v->outputEnable ? 1 : 0;
  // DIS carries a whole octet for the force and the 8-bit codes
  IntEdit(b->fields[0], b->labels[0], "Force ID", s.force, 0, 255);
  IntEdit(b->fields[1], b->labels[1], "Site", s.site, 0, 65535);
  IntEdit(b->fields[2], b->labels[2], "Application", s.application, 0, 65535);
  IntEdit(b->fields[3], b->labels[3], "Entity", s.entity, 0, 65535);
  // Fields 4 to 10 take the primary type and 11 to 17 the alternative one; OutApplyH reads them
  // back by the same sums.
  for (int k = 0; k < 7; ++k) {
    IntEdit(b->fields[4 + k], b->labels[4 + k], kCodeNames[k], Code(s.entityType, k), 0,
            kCodeMax[k]);
    IntEdit(b->fields[11 + k], b->labels[11 + k], kCodeNames[k], Code(s.altEntityType, k), 0,
            kCodeMax[k]);
  }
  // A marking that fills the whole array has no terminating zero, so strnlen bounds the copy by
  // the array's size.
  TextEdit(b->marking, b->labels[18], "Entity Marking",
           std::string(s.marking, strnlen(s.marking, sizeof s.marking)), true);
  return Record(b);
}

// Both pointers are checked before the first store, so a refused call leaves the vehicle
// unchanged.
QoWord OutApplyH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTDISVehicle* v = Veh(data);
  auto* b = Block<QoTUiVeDisOut>(arg);
  if (!v || !b) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  QoTDISEState& s = v->estate;
  v->outputEnable = b->enable.value ? 1 : 0;
  auto low = [](double x, uint32_t mask) {
    return static_cast<uint32_t>(static_cast<int64_t>(x)) & mask;
  };
  s.force = static_cast<uint8_t>(low(b->fields[0].value, 0xff));
  s.site = static_cast<uint16_t>(low(b->fields[1].value, 0xffff));
  s.application = static_cast<uint16_t>(low(b->fields[2].value, 0xffff));
  s.entity = static_cast<uint16_t>(low(b->fields[3].value, 0xffff));
  for (int k = 0; k < 7; ++k) {
    SetCode(s.entityType, k, b->fields[4 + k].value);
    SetCode(s.altEntityType, k, b->fields[11 + k].value);
  }
  // Clearing first removes the tail of a longer old marking. Text beyond the array is cut, and
  // text that fills it leaves no terminator, which OutInitH allows for.
  std::memset(s.marking, 0, sizeof s.marking);
  std::memcpy(s.marking, b->marking.text.data(),
              std::min(b->marking.text.size(), sizeof s.marking));
  return 1;
}

// ---- Entity Received
const QoTUiLayout& RcvLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 2;
    using B = QoTUiVeDisRcv;
    x.bindings = {{QO_UI_STATIC, 1, 1, At(offsetof(B, idLabel)), ""},
                  {QO_UI_EDIT, 2, 1, At(offsetof(B, entityId)), ""}};
    for (int k = 0; k < 7; ++k) {
      x.bindings.push_back(
          {QO_UI_STATIC, 10 + 2 * k, 1, At(offsetof(B, codeLabels) + k * sizeof(QoTUiStatic)), ""});
      x.bindings.push_back(
          {QO_UI_EDIT, 11 + 2 * k, 1, At(offsetof(B, codes) + k * sizeof(QoTUiEdit)), ""});
    }
    x.bindings.push_back({QO_UI_STATIC, 30, 1, At(offsetof(B, modelLabel)), ""});
    x.bindings.push_back({QO_UI_EDIT, 31, 1, At(offsetof(B, model)), ""});
    x.bindings.push_back({QO_UI_FILE, 32, 1, At(offsetof(B, file)), ""});
    return x;
  }();
  return l;
}

// The widget callback receives the whole value block, while the shared cascade wants only the
// first of the seven code edits.
int32_t CascadeH(void* block) {
  QoUiDisCascade(static_cast<QoTUiVeDisRcv*>(block)->codes);
  return 0;
}

// The codes are text edits here, not integer edits as on the output page, because a code may also
// be "*". A vehicle without an entity type shows seven empty codes.
QoWord RcvInitH(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTDISVehicle* v = Veh(data);
  if (!v) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  auto* b = new QoTUiVeDisRcv;
  TextEdit(b->entityId, b->idLabel, "Entnty ID", v->entityId ? v->entityId : "", false);
  for (int k = 0; k < 7; ++k) {
    TextEdit(b->codes[k], b->codeLabels[k], kCodeNames[k],
             v->entityType ? std::to_string(Code(*v->entityType, k)) : std::string(), true);
    // Every code gets the callback, so a "*" entered in Category, for example, also turns Sub
    // Category, Specific and Extra into "*".
    b->codes[k].change = CascadeH;
  }
  TextEdit(b->model, b->modelLabel, "Model File", v->modelFile ? v->modelFile : "", false);
  b->file.label = "...";
  b->file.extensions = {".mdl"};
  b->file.title = "Model File";
  b->file.directory = ModelDir(path);
  b->file.change = QoUiVeDisRcvModelChosen;
  return Record(b);
}

// Runs in two stages: the model is set first, then a translation is offered for it. The codes
// matter only to the second stage, so with an empty or unchanged model they are not read at all.
QoWord RcvApplyH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTDISVehicle* v = Veh(data);
  auto* b = Block<QoTUiVeDisRcv>(arg);
  if (!v || !b || !path) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  // the whole path: model paths may hold blanks
  const std::string model = Trimmed(b->model.text);
  // the record keeps the file's name only: the same file by its path is no change
  if (model.empty() || (v->modelFile && BaseName(model) == v->modelFile)) return 1;
  QoErr e = 0;
  // This comes before the question, so answering No still leaves the new model requested for this
  // vehicle and only skips the translation. The redraw follows so that the view can pick up the
  // model.
  ExecFirst(path, QO_LOCAL, "UiSetEboModOpt", reinterpret_cast<QoWord>(model.c_str()), e);
  e = 0;
  Exec(path, QO_LOCAL, "DrawGfx", 0, nullptr, e);
  std::string codes[7];
  for (int k = 0; k < 7; ++k) codes[k] = Trimmed(b->codes[k].text);
  const std::string q = "Would you like to update the DIS Entity Translation for " + codes[0] +
                        ":" + codes[1] + ":" + codes[2] + ":" + codes[3] + ":" + codes[4] + ":" +
                        codes[5] + ":" + codes[6] + " ?";
  if (QoUiDisAsk(q, QO_UI_DIS_ICON_QUESTION, QO_UI_DIS_BOX_YESNO) != QO_UI_DIS_ANSWER_YES) return 1;
  int32_t n[7];
  // All seven codes must be readable before the settings are touched, so a bad one never leaves a
  // partial translation. "*" becomes -1 and "225" becomes 225, while "300" is refused for Kind but
  // accepted for Country.
  for (int k = 0; k < 7; ++k)
    if (!QoUiDisCodeValue(codes[k], kCodeMax[k], n[k])) {
      QoUtMsgPost(QO_MSG_ERROR, 1, 0, static_cast<QoErr>(-1), kSrc, __LINE__,
                  "Entity Translation of %s not updated: the %s code \"%s\" is neither \"*\" nor a "
                  "whole number "
                  "from 0 to %d",
                  path, kCodeNames[k], codes[k].c_str(), kCodeMax[k]);
      return 1;
    }
  if (!v->settings) {
    QoUtMsgPost(QO_MSG_ERROR, 1, 0, static_cast<QoErr>(-1), kSrc, __LINE__,
                "Entity Translation of %s not updated: the vehicle's scenario has no DIS settings",
                path);
    return 1;
  }
  e = 0;
  // If the class lookup fails, the translation is still added, with an empty class name.
  const char* cls = QoUtGetClassName(path, e);
  // no restart: the definition serves the entities created from now on
  QoDISAddEntityTypeDef(v->settings, n, cls && !e ? cls : "", model.c_str());
  return 1;
}

constexpr char kHelpRcv[] = "<dis>Receiving_Entity_Data";
constexpr char kHelpOut[] = "<dis>Transmitting_Vehicle_Data";

using DISEntityOutputRows = qouipage::PageRows<"DISEntity Output">;
using DISEntityReceivedRows = qouipage::PageRows<"DISEntity Received">;
// Each Free is instantiated with the block type that the same page's Init allocates; the two must
// change together, or the block would be deleted as the wrong type.
const QoTMethod kMethods[] = {
    DISEntityReceivedRows::Init(RcvInitH),
    DISEntityReceivedRows::Layout(LayoutH<RcvLayout>),
    DISEntityReceivedRows::Apply(RcvApplyH),
    DISEntityReceivedRows::Free(FreeH<QoTUiVeDisRcv>),
    DISEntityReceivedRows::Help(HelpH<kHelpRcv>),
    DISEntityOutputRows::Init(OutInitH),
    DISEntityOutputRows::Layout(LayoutH<OutLayout>),
    DISEntityOutputRows::Apply(OutApplyH),
    DISEntityOutputRows::Free(FreeH<QoTUiVeDisOut>),
    DISEntityOutputRows::Help(HelpH<kHelpOut>),
};

}  // namespace

// Joins the chooser's parts into the model text, so "/m" and "a.mdl" give "/m/a.mdl". Only the
// block changes here; the vehicle gets the model in RcvApplyH.
int32_t QoUiVeDisRcvModelChosen(void* block) {
  auto* b = static_cast<QoTUiVeDisRcv*>(block);
  b->model.text = b->file.directory.empty() ? b->file.file : b->file.directory + "/" + b->file.file;
  b->model.state.refresh = 1;
  // several vehicles on the sheet: the chosen file goes to each of them
  b->model.multi = QO_UI_MULTI_COMMITTED;
  return 0;
}

// The table is static, so callers must not free it; count may be null if the size is not wanted.
const QoTMethod* QoUiVeDisMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
