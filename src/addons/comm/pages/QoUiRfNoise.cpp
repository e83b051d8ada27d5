/*
 * Loads and stores the noise, rain and refraction settings of an object, with the refraction part
 * written as a panel other pages can embed. InitH looks the settings up by path and keeps pointers
 * to them in the value block. A lookup that fails leaves a null pointer, and the later steps grey
 * or skip that section. VerifyH reads the block alone, and ApplyH writes back section by section,
 * ending with the refraction panel. The panel copies the model names at init and later turns the
 * choice index into a name through that copy.
 */
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "addons/comm/pages/QoUiCommUtil.h"
#include "addons/comm/pages/QoUiRfOptions.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiObjUtil.h"
#include "platform/PxPath.h"

namespace {

using qouicomm::On;
using qouicomm::Shown;

constexpr const char* kSrc = "QoUiRfNoiseI";
constexpr char kHelp[] = "Environmental_Options";

bool Same(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

void Post(QoErr code, int line, const std::string& what) {
  QoErr e = 0;
  // Two posts make one report: the first carries the source name and line, the second the text.
  // The local e keeps a posting error away from the caller's err.
  QoUtErrorPost(code, kSrc, line, 0, e);
  QoUtErrorPost(code, what.c_str(), 0, 0, e);
}

}  // namespace

// ---- the refraction panel
void QoUiRefractionInit(const char* path, QoTUiRefraction* p, QoWord, QoErr& err) {
  err = 0;
  if (!p) return void(err = 3);
  p->path = path ? path : "";
  p->label.text = "Refraction Model:";
  p->subLabel.text = "";
  p->subPanel.label = "Details...";
  QoErr e = 0;
  p->setting =
      reinterpret_cast<QoTRfRefraction*>(ExecFirst(path, QO_LOCAL, "GetRFRefracData", 0, e));
  if (e) p->setting = nullptr;
  // Without a setting the four widgets are hidden and no names are loaded; choose and apply return
  // 0 early on the same null.
  if (!p->setting) {
    for (QoTUiWidgetState* s :
         {&p->label.state, &p->model.state, &p->subLabel.state, &p->subPanel.state})
      Shown(*s, false);
    return;
  }
  p->names.clear();
  if (QoTList* names = QoRfRefractionModelNames(e)) {
    for (int32_t i = 0; i < names->count; ++i) {
      // The name is copied into a string before its entry is freed; with the entries gone one by
      // one, the list itself needs only the shallow delete.
      p->names.emplace_back(static_cast<const char*>(names->entries[i]));
      QoMMemFree(names->entries[i], e);
    }
    QoUtListDeleteShallow(names, e);
  }
  int32_t selected = 0;
  for (size_t i = 0; i < p->names.size(); ++i)
    if (p->setting->model && Same(p->setting->model->name, p->names[i].c_str()))
      selected = static_cast<int32_t>(i);
  QoUiChoiceInit(&p->model, p->names, selected);
  // Needs the path, setting, names and selection in place, as it derives the sub-panel from them.
  QoUiRefractionChoose(p);
}

int32_t QoUiRefractionChoose(QoTUiRefraction* p) {
  if (!p || !p->setting) return 0;
  const int32_t i = QoUiChoiceGetIndex0(&p->model);
  const std::string name =
      i >= 0 && i < static_cast<int32_t>(p->names.size()) ? p->names[size_t(i)] : "";
  QoErr e = 0;
  const std::string init = "UiInitRefraction" + name;
  // A model called Abc has a sub-panel only if the object at path handles UiInitRefractionAbc; the
  // button then opens page RefractionAbc. Otherwise page and label text are cleared and the button
  // is greyed.
  const bool has = !name.empty() && QoUtHasHandler(p->path.c_str(), QO_LOCAL, init.c_str(), e) != 0;
  p->subPanel.page = has ? "Refraction" + name : "";
  p->subLabel.text = has ? p->subPanel.page : "";
  On(p->subPanel.state, has);
  p->subLabel.state.refresh = 1;
  return 0;
}

int32_t QoUiRefractionApply(const char*, QoWord, QoTUiRefraction* p, QoErr& err) {
  err = 0;
  if (!p || !p->setting) return 0;
  const int32_t i = QoUiChoiceGetIndex0(&p->model);
  if (i < 0 || i >= static_cast<int32_t>(p->names.size())) return 0;
  const std::string& name = p->names[size_t(i)];
  QoTRfRefraction* s = p->setting;
  if (!s->model || !Same(s->model->name, name.c_str())) {
    // The copy is made before anything old is released, so a failed copy leaves the setting as it
    // was.
    QoTRfRefracModel* copy = QoRfRefractionCopyModel(name.c_str(), err);
    if (!copy) return 0;
    QoErr e = 0;
    // The data goes first because its free function is reached through the model that is freed
    // just below.
    if (s->model && s->model->freeData && s->data) s->model->freeData(s->data, e);
    s->data = nullptr;
    if (s->model) QoRfRefractionModelFree(s->model, e);
    s->model = copy;
    if (copy->newData) s->data = copy->newData(err);
  }
  return QoUiUpdRefNotify(2);
}

void QoUiRefractionFree(const char*, QoWord, QoTUiRefraction* p, QoErr& err) {
  err = 0;
  if (!p) return;
  QoUiChoiceFree(&p->model);
  p->names.clear();
  p->setting = nullptr;
}

void QoUiRefractionBindings(qouicnstr::Builder& x, size_t off) {
  // off is the panel's place inside the host page's block; adding it to each member's offset lets
  // one panel definition serve different blocks.
  x.Labelled(off + offsetof(QoTUiRefraction, label), off + offsetof(QoTUiRefraction, model),
             QO_UI_CHOICE);
  x.Add(QO_UI_STATIC, off + offsetof(QoTUiRefraction, subLabel));
  x.Add(QO_UI_DIALOG_BUTTON, off + offsetof(QoTUiRefraction, subPanel));
}

// ---- the Options page
namespace {

QoTUiRfNoise* NB(void* block) { return static_cast<QoTUiRfNoise*>(block); }

// Offered when the environment's rain model is 0 or there is no environment. The strings are both
// the texts shown and, through atof, the values stored.
const char* const kOutageCrane[] = {"0.001", "0.002", "0.005", "0.01", "0.02",
                                    "0.05",  "0.1",   "0.2",   "0.5",  "1.0"};
const char* const kOutageOther[] = {"0.001", "0.003", "0.01", "0.03", "0.1", "0.3", "1.0"};

const QoTUiLayout& Layout() {
  static const QoTUiLayout l = [] {
    qouicnstr::Builder x;
    using B = QoTUiRfNoise;
    x.Add(QO_UI_CHECK, offsetof(B, sunNoise), "Sun Noise");
    x.Add(QO_UI_CHECK, offsetof(B, earthNoise), "Earth Noise");
    x.Add(QO_UI_RADIO, offsetof(B, antennaNoise), "Calculated|From File", 2);
    x.Labelled(offsetof(B, fileLabel), offsetof(B, file));
    x.Add(QO_UI_FILE, offsetof(B, browse));
    x.Add(QO_UI_CHECK, offsetof(B, rain), "Rain Model");
    x.Labelled(offsetof(B, outageLabel), offsetof(B, outage), QO_UI_CHOICE);
    QoUiRefractionBindings(x, offsetof(B, refr));
    return x.Layout();
  }();
  return l;
}

QoWord InitH(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (!path || !data) return err = 3, 0;
  auto* b = new QoTUiRfNoise;
  QoErr e = 0;
  b->env = reinterpret_cast<QoTRfCommEnv*>(ExecFirst(path, QO_UP, "GetRFEnv", 0, e));
  if (e || !b->env) {
    Post(e ? e : 3, __LINE__,
         std::string("The RF environment of the scenario above ") + path + " is not available.");
    b->env = nullptr;
  }
  e = 0;
  b->noise = reinterpret_cast<QoTRfNoiseData*>(ExecFirst(path, QO_LOCAL, "GetRFNoiseData", 0, e));
  if (e) b->noise = nullptr;
  e = 0;
  b->rainData = reinterpret_cast<QoTRfRainData*>(ExecFirst(path, QO_LOCAL, "GetRFRainData", 0, e));
  if (e || !b->rainData) {
    Post(e ? e : 3, __LINE__, std::string("The rain settings of ") + path + " are not available.");
    b->rainData = nullptr;
  }
  const QoTRfNoiseData* n = b->noise;
  b->sunNoise.label = "Sun Noise";
  b->earthNoise.label = "Earth Noise";
  b->sunNoise.value = n ? n->sunNoise : 0;
  b->earthNoise.value = n ? n->earthNoise : 0;
  b->antennaNoise.value = n && n->useNoiseFile ? 1 : 0;
  b->antennaNoise.change = QoUiRfNoiseRules;
  b->fileLabel.text = "File:";
  b->file.valueKind = QO_UI_EDIT_TEXT;
  b->file.editable = 0;
  b->file.name = "File";
  if (n && n->fileName) {
    b->directory = QoUiObjDirOf(n->fileName);
    b->file.text = QoUiObjNameOf(n->fileName);
  }
  b->browse.label = "...";
  b->browse.extensions = {".*"};
  b->browse.title = "Files";
  b->browse.directory = b->directory;
  b->browse.change = qouicomm::CopyChosenFile<QoTUiRfNoise>;
  b->rain.label = "Rain Model";
  b->rain.value = b->rainData ? b->rainData->rainModel : 0;
  b->rain.change = QoUiRfNoiseRules;
  b->outageLabel.text = "Outage Percent:";
  std::vector<std::string> items;
  if (!b->env || b->env->rainModel == 0)
    items.assign(std::begin(kOutageCrane), std::end(kOutageCrane));
  else
    items.assign(std::begin(kOutageOther), std::end(kOutageOther));
  QoUiChoiceInit(&b->outage, items, 0);
  b->outage.selected = -1;  // none unless the object's percent is listed
  // Entries lie at least 0.001 apart, so the 1e-6 tolerance matches one at most. An outage of 0.1
  // selects index 6 in the Crane list and 4 in the other; 0.05 is index 5 in the first but
  // unlisted in the second, which leaves -1.
  for (size_t i = 0; b->rainData && i < items.size(); ++i)
    if (std::fabs(std::atof(items[i].c_str()) - b->rainData->outage) < 1e-6)
      b->outage.selected = static_cast<int32_t>(i);
  QoUiRefractionInit(path, &b->refr, data, e);
  QoUiRefractionHook<QoTUiRfNoise, &QoTUiRfNoise::refr>(&b->refr);
  QoUiRfNoiseRules(b);
  return qouipage::Record(b);
}

QoWord VerifyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiRfNoise* b = qouipage::Block<QoTUiRfNoise>(arg);
  if (!b) return 0;
  b->msg = {};
  if (b->noise && b->antennaNoise.value == 1 && b->file.text.empty()) {
    b->msg.lines = {"Missing antenna noise data file"};
    // Points into the block, so the message lasts only as long as the block and until the next
    // verify clears it.
    return reinterpret_cast<QoWord>(&b->msg);
  }
  return 0;
}

QoWord ApplyH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiRfNoise* b = qouipage::Block<QoTUiRfNoise>(arg);
  if (!path || !b) return err = 3, 0;
  QoErr e = 0;
  if (QoTRfNoiseData* n = b->noise) {
    n->sunNoise = b->sunNoise.value ? 1 : 0;
    n->earthNoise = b->earthNoise.value ? 1 : 0;
    // The old name is freed and nulled for either radio choice, so Calculated leaves no file name
    // behind.
    QoMMemFree(n->fileName, e);
    n->fileName = nullptr;
    if (b->antennaNoise.value == 1) {
      n->useNoiseFile = 1;
      const std::string full = qouicomm::Join(b->directory, b->file.text);
      n->fileName = QoUtFileNewText(full.c_str());
      // If the file cannot be opened, useNoiseFile and the name stay set, err becomes 16 and the
      // remaining sections are still applied.
      if (FILE* f = pyx::platform::openFile(full, "rb")) {
        QoRfReadAntennaNoiseFile(f, n, err);
        std::fclose(f);
      } else {
        err = 16;
        Post(err, __LINE__,
             "The antenna noise file " + full + " of " + path + " cannot be opened.");
      }
    } else {
      n->useNoiseFile = 0;
    }
  }
  // Same condition that enables the rain check box: with the scenario's rain model off, the
  // object's rain settings keep their values.
  if (b->env && b->env->useRainModel && b->rainData) {
    b->rainData->rainModel = b->rain.value ? 1 : 0;
    const int32_t i = b->outage.selected;
    // A selection of -1 keeps the stored outage, so a percent that is not in the list survives an
    // apply.
    if (i >= 0 && i < static_cast<int32_t>(b->outage.items.size()))
      b->rainData->outage = std::atof(b->outage.items[size_t(i)].text.c_str());
  }
  int32_t mask = QoUiUpdRefNotify(2);
  e = 0;
  // Gets its own e, so a refraction error does not replace err.
  mask |= QoUiRefractionApply(path, data, &b->refr, e);
  return mask;
}

QoWord FreeH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  // The panel lives inside the block and has to be released before FreeRecord.
  if (QoTUiRfNoise* b = qouipage::Block<QoTUiRfNoise>(arg))
    QoUiRefractionFree(path, data, &b->refr, err);
  qouipage::FreeRecord<QoTUiRfNoise>(arg);
  return 0;
}

using BasicOptionsRows = qouipage::PageRows<"BasicOptions">;
const QoTMethod kMethods[] = {
    BasicOptionsRows::Layout<Layout>(), BasicOptionsRows::Init(InitH),
    BasicOptionsRows::Verify(VerifyH),  BasicOptionsRows::Apply(ApplyH),
    BasicOptionsRows::Free(FreeH),      BasicOptionsRows::Help<kHelp>(),
};

}  // namespace

int32_t QoUiRfNoiseRules(void* block) {
  QoTUiRfNoise* b = NB(block);
  if (!b) return 0;
  const bool noise = b->noise != nullptr;
  // staticParent divides the two noise inputs: zero enables Earth Noise, nonzero enables the
  // antenna radio, never both. With a static parent and the radio at 1 the file and browse widgets
  // are enabled too; at 0 they are greyed.
  const bool fixed = noise && b->noise->staticParent != 0;
  On(b->earthNoise.state, noise && !fixed);
  On(b->antennaNoise.state, noise && fixed);
  const bool file = noise && fixed && b->antennaNoise.value == 1;
  On(b->file.state, file);
  On(b->browse.state, file);
  const bool rain = b->env && b->env->useRainModel && b->rainData;
  On(b->rain.state, rain);
  On(b->outageLabel.state, rain);
  // The outage choice needs the object's own rain box ticked as well; its label does not.
  On(b->outage.state, rain && b->rain.value);
  return 0;
}

const QoTMethod* QoUiRfOptionsMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
