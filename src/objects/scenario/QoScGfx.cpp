// The scenario's map graphics services: what drawing objects ask of it Up the tree (the map
// system, MapAttributes, projection, the segments to draw under), the map callbacks it
// installs on every window, and the redraw messages that end at it.
#include <cstring>
#include <string>

#include "astro/bodies/QoAsCentBody.h"
#include "core/QoDbSubObj.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "graphics/QoGxMapWinOps.h"
#include "graphics/QoGxRender.h"
#include "objects/scenario/QoScAnim.h"
#include "objects/scenario/QoScen.h"
#include "time/QoUtAnim.h"
#include "time/QoUtDateText.h"
#include "units/QoUtUnits.h"

namespace {

constexpr const char* kFile = "QoScGfx";

QoTAnimCycleData g_animData{};

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kFile, line, 0, e);
}

QoTScenario* Rec(QoWord data) { return reinterpret_cast<QoTScenario*>(data); }
// The scenario record, or null with 10000 posted at the caller's line.
QoTScenario* Scenario(QoWord data, int line, QoErr& err) {
  err = 0;
  if (!data) {
    err = QO_SC_ERR_NULL;
    Post(err, line);
  }
  return Rec(data);
}
QoTGxMapSystem* Sys(QoWord data) { return data ? Rec(data)->mapSystem : nullptr; }
QoTGxMapEntry* First(QoWord data) {
  QoTGxMapSystem* s = Sys(data);
  return s && s->count > 0 ? s->maps[0] : nullptr;
}
template <class T>
QoWord W(T* p) {
  return reinterpret_cast<QoWord>(p);
}

QoWord MapInfoH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return W(Sys(data));
}

QoWord MapAttrH(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTGxMapEntry* m = First(data);
  if (m && m->gfx && m->gfx->attr) return W(m->gfx->attr);
  return ExecFirst(path, QO_UP, "MapAttr", 0, err);
}

QoWord MapProjH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTGxMapEntry* m = First(data);
  return m && m->gfx && m->gfx->attr ? W(&m->gfx->attr->proj) : 0;
}

QoWord ParentSegH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return Sys(data) ? QoGxSharedRootSegId() : 0;
}

QoWord MapParentSegH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTGxMapEntry* m = First(data);
  if (!m) return 0;
  if (auto* number = reinterpret_cast<const int32_t*>(arg)) {
    QoErr e;
    if (QoTGxMapEntry* n = QoGxMapFindByNumber(*number, e)) m = n;
  }
  return m->gfx ? m->gfx->objectSeg : 0;
}

QoWord RootSegH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTGxMapEntry* m = First(data);
  return m && m->gfx ? m->gfx->rootSeg : 0;
}

QoWord CreateAnimDataH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* t = reinterpret_cast<const double*>(arg);
  QoScFillAnimData(Rec(data), t ? *t : 0.0, &g_animData);
  return W(&g_animData);
}

// Replaces the MapData section of the scenario file (or adds it before its END line); the
// file is rewritten whole through a new file, and one that is not there is passed over.
QoWord SaveGfxH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<const QoTDbSaveRequest*>(arg);
  if (!req || !req->dir || !path) {
    err = QO_SC_ERR_NULL;
    Post(err, __LINE__);
    return data;
  }
  QoErr e;
  const char* name = QoUtGetInstName(path, e);
  if (!name) return data;
  std::string file = std::string(req->dir) + "/" + name + ".sc";
  char* all = QoUtFileReadAll(file.c_str(), e);
  if (!all) return data;
  std::string text = all;
  QoMMemFree(all, e);
  size_t begin = text.find("\nBEGIN MapData");
  if (begin != std::string::npos) {
    size_t end = text.find("\nEND MapData", begin);
    if (end != std::string::npos) {
      size_t eol = text.find('\n', end + 1);
      text.erase(begin, (eol == std::string::npos ? text.size() : eol + 1) - begin);
    }
  }
  size_t at = text.rfind("\nEND Scenario");
  if (at == std::string::npos) at = text.size();
  std::string head = text.substr(0, at), tail = text.substr(at);
  QoDbSaveFile(
      file.c_str(),
      [&](FILE* f, QoErr& we) {
        std::fputs(head.c_str(), f);
        QoGxMapDataSave(f, path, static_cast<int32_t>(req->noChildren), we, req->dir);
        std::fputs(tail.c_str(), f);
      },
      err);
  return data;
}

QoWord SetMapAttrH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* attr = reinterpret_cast<const QoTGxMapAttributes*>(arg);
  QoTGxMapEntry* m = First(data);
  if (!attr || !m || !m->gfx) {
    err = QO_SC_ERR_NULL;
    Post(err, __LINE__);
    return data;
  }
  // the window keeps its own copy: the caller's record may go away
  QoErr e;
  QoTGxMapAttributes* copy = QoGxMapAttrCopy(attr, e);
  if (!copy) {
    err = e;
    return data;
  }
  QoGxMapAttrFree(m->gfx->attr, e);
  m->gfx->attr = copy;
  QoGxMapUpdateProjectionKind();
  return data;
}

QoWord SetDspFlgsH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTGxMapSystem* s = Sys(data);
  auto* src = reinterpret_cast<const QoTGxMapDisplayFlags*>(arg);
  if (!s || !s->defaultFlags || !src) return 0;
  for (int32_t i = 0; i < 14; ++i)
    if (i != 8 && i != 9) s->defaultFlags->flag[i] = src->flag[i];
  return 0;
}

QoWord GetDspFlgsH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTGxMapSystem* s = Sys(data);
  return s ? W(s->defaultFlags) : 0;
}

QoWord UpdateGfxH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoGxMapRedrawAll();
  return data;
}

QoWord UpdateProjGfxH(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTGxMapSystem* s = Sys(data);
  for (int32_t i = 0; s && i < s->count; ++i) {
    QoErr e;
    MapUpdateProjGfx(path, data, W(s->maps[i]), e);
    if (e) err = e;
  }
  QoErr e;
  Exec(path, QO_DOWN, "UpdateProjGfx", 0, nullptr, e);
  return data;
}

enum CtrlOp { kAdd, kRemove, kClear };

QoWord MapCtrl(const char* path, QoWord data, QoWord arg, CtrlOp op, QoErr& err) {
  err = 0;
  QoTGxMapSystem* s = Sys(data);
  auto* cb = reinterpret_cast<const QoTGxMapCallback*>(arg);
  if (!s || (op != kClear && !cb)) {
    err = QO_SC_ERR_NULL;
    Post(err, __LINE__);
    return 0;
  }
  for (int32_t i = 0; i < s->count; ++i) {
    QoErr e = 0;
    if (op == kAdd)
      QoGxMapAddCallback(path, s->maps[i], cb, e);
    else if (op == kRemove)
      QoGxMapRemoveCallback(path, s->maps[i], cb, e);
    else
      QoGxMapClearCallbacks(path, s->maps[i], e);
    err = e;
  }
  return data;
}

QoWord SetMapCtrlH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return MapCtrl(path, data, arg, kAdd, err);
}
QoWord ReleaseMapCtrlH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return MapCtrl(path, data, arg, kRemove, err);
}
QoWord ClearMapCtrlH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return MapCtrl(path, data, arg, kClear, err);
}

// The animation time drawn into every map whose time display is on.
void QoUiMapWinDrawTimeDisplay(QoTGxMapEntry* m, const char* text) {
  QoTGxMapTimeDisplay* t = m->timeDisplay;
  if (!t || !m->gfx || !m->window) return;
  QoGxSetCurrentWindow(m->window);
  if (!t->segMade) {
    t->segId = QoGxSegNewId();
    // the time changes every cycle: drawn over the cached layer, so that its new text does
    // not make the coastlines, the grid and the tracks be drawn again
    const int32_t saved = QoGxGetSegSharedMode(), savedDynamic = QoGxGetSegDynamicMode();
    QoGxSetSegSharedMode(1);
    QoGxSetSegDynamicMode(1);
    QoGxSegFindOrCreate(t->segId);
    QoGxSetSegDynamicMode(savedDynamic);
    QoGxSetSegSharedMode(saved);
    QoGxSegAddChild(m->gfx->rootSeg, t->segId);
    t->segMade = 1;
  }
  const QoTGxWindow* w = m->window;
  double x = t->xPosition >= 0 ? t->xPosition : w->clientWidth + t->xPosition;
  double y = t->yPosition >= 0 ? t->yPosition : w->clientHeight + t->yPosition;
  QoGxSegClear(t->segId);
  if (!t->show) return;
  QoGxSegOpen(t->segId);
  if (!t->transparent) {
    // the box fits the text as the window's font draws it; a run without windows starts
    // its drawing device for that
    QoGxMapNeedCanvas(m);
    int32_t tw = 0, th = 0;
    QoGxWin32TextExtent(text, 0, &tw, &th);
    const double wd = tw, h = th;
    double bx[] = {x - 2, x + wd + 2, x + wd + 2, x - 2, x - 2};
    double by[] = {y + 2, y + 2, y - h - 2, y - h - 2, y + 2};
    QoGxSetFillColor(t->backColor);
    QoGxSetFillStyle(0);
    QoGxAddPixelPolygon(bx, by, 4);
    QoGxSetLineColor(t->textColor);
    QoGxSetLineStyle(0);
    QoGxAddPixelPolyline(bx, by, 5);
  }
  QoGxSetTextColor(t->textColor);
  QoGxAddPixelText(x, y, text);
  QoGxSegClose(t->segId);
}

QoWord UiDisplayAnimTimeH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTGxMapSystem* s = Sys(data);
  if (!s) {
    // A run without windows has no maps and cycles on without them: only where the shell
    // gives windows (it answers WinInfo) is a scenario without its maps said to be wrong.
    err = QO_SC_ERR_NULL;
    QoErr he = 0;
    if (path && QoUtHasHandler(path, QO_UPLOCAL, "WinInfo", he) == 1) Post(err, __LINE__);
    return data;
  }
  const auto* anim = reinterpret_cast<const QoTAnimAttr*>(arg);
  char text[QO_UT_TEXT_SIZE] = "";
  QoErr e = 0;
  const QoTUnitsRec* units = QoScUnits();
  QoUtDateConvert(QoUtRealToString(anim ? anim->currentTime : QoUtAnimGetTime()), QO_DATE_EPSEC,
                  text, units && units->dateUnit ? units->dateUnit : QO_DATE_UTCG, e);
  const char* state = QoScAnimStateText(anim ? anim->state : QoUtAnimGetState(),
                                        anim ? anim->mode : QoUtAnimGetMode());
  for (int32_t i = 0; i < s->count; ++i) {
    QoGxMapShowTimeText(s->maps[i], text, state);
    QoUiMapWinDrawTimeDisplay(s->maps[i], text);
  }
  return data;
}

// A new name of the scenario: the window menu and every map window's title follow it.
QoWord RenameH(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTGxMapSystem* s = Sys(data);
  if (!s || s->count < 1 || !path) return data;
  QoErr e = 0;
  const char* name = QoUtGetInstName(path, e);
  e = 0;
  ExecFirst(path, QO_UPLOCAL, "UpdateWindowsMenu", W(name), e);
  for (int32_t i = 0; i < s->count; ++i) {
    e = 0;
    ExecFirst(path, QO_LOCAL, "UiRenameMapWindow", W(s->maps[i]), e);
  }
  return data;
}

QoWord RemoveGfxH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (!data) return 0;
  if (Rec(data)->mapSystem) QoGxMapSystemFree(err);
  Rec(data)->mapSystem = nullptr;
  return data;
}

// A further map window (the MapData reader's, and the tool's "New Map Window"): the map
// system and its defaults are made first when the scenario has none. Answers the entry, or
// null when no window could be made.
QoWord UiCreateNewMapWindowH(const char* path, QoWord data, QoWord, QoErr& err) {
  QoTScenario* sc = Scenario(data, __LINE__, err);
  if (!sc) return 0;
  QoErr e = 0;
  const QoWord win = ExecFirst(path, QO_UP, "WinInfo", 0, e);
  if (!sc->mapSystem) {
    QoScInitGfx(path, data, win, err);
    return W(QoGxMapFirst());
  }
  e = 0;
  QoTGxMapEntry* m = QoGxMapAddWindow(path, data, win, e);
  if (!m) {
    err = e ? e : QO_SC_ERR_NULL;
    return 0;
  }
  e = 0;
  ExecFirst(path, QO_LOCAL, "UiRenameMapWindow", W(m), e);
  return W(m);
}

// The scenario tool "New Map Window": a window of its own (not placed as the first one),
// drawn at once.
QoWord UiToolNewMapWindowH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  if (QoTGxMapSystem* s = Sys(data)) s->suppressPlacement = 0;
  const QoWord m = UiCreateNewMapWindowH(path, data, arg, err);
  if (auto* entry = reinterpret_cast<QoTGxMapEntry*>(m)) {
    QoGxWinSetForceRedraw(entry->window, 1);
    QoGxMapRedraw(entry);
  }
  return m;
}

const QoTMethod kGfx[] = {
    {"UiToolNew Map Window", UiToolNewMapWindowH, 0},
    {"RENAME", RenameH, 0},
    {"InitGfx", QoScInitGfx, 0},
    {"UiCreateNewMapWindow", UiCreateNewMapWindowH, 0},
    {"UiDisplayAnimTime", UiDisplayAnimTimeH, 0},
    {"RemoveGfx", RemoveGfxH, 0},
    {"MapInfo", MapInfoH, 0},
    {"MapAttr", MapAttrH, 0},
    {"MapProj", MapProjH, 0},
    {"ParentSeg", ParentSegH, 0},
    {"MapParentSeg", MapParentSegH, 0},
    {"RootSeg", RootSegH, 0},
    {"CreateAnimData", CreateAnimDataH, 0},
    {"SaveGfx", SaveGfxH, 0},
    {"SetMapAttr", SetMapAttrH, 0},
    {"SetDspFlgs", SetDspFlgsH, 0},
    {"GetDspFlgs", GetDspFlgsH, 0},
    {"ForceRedraw", ForceRedraw, 0},
    {"UpdateGfx", UpdateGfxH, 0},
    {"AnimCycleEnd", UpdateGfxH, 0},
    {"UpdateProjGfx", UpdateProjGfxH, 0},
    {"SetGlobalMapCtrl", SetMapCtrlH, 0},
    {"ReleaseGlobalMapCtrl", ReleaseMapCtrlH, 0},
    {"ClearGlobalMapCtrl", ClearMapCtrlH, 0},
    {"IsViewBase", QoUtAnswerOne, 0},
    {"IsViewDest", QoUtAnswerOne, 0},
};

const QoTMethod kMapCtrl[] = {
    {"MapUpdateProjGfx", MapUpdateProjGfx, 0},
    {"MapUpdateGfx", MapUpdateGfx, 0},
    {"SetMapCtrl", SetMapCtrlH, 0},
    {"ReleaseMapCtrl", ReleaseMapCtrlH, 0},
    {"ClearMapCtrl", ClearMapCtrlH, 0},
};

}  // namespace

// Makes the map system with the Application's defaults and its first map window.
QoWord QoScInitGfx(const char* path, QoWord data, QoWord arg, QoErr& err) {
  QoTScenario* sc = Scenario(data, __LINE__, err);
  if (!sc) return 0;
  QoTGxMapSystem* s = QoGxMapSystemGet();
  if (!s) {
    err = QO_ERR_NO_MEMORY;
    return 0;
  }
  sc->mapSystem = s;
  QoErr e = 0;
  auto* flags = reinterpret_cast<const int32_t*>(ExecFirst(path, QO_UP, "GetDspFlgs", 0, e));
  if (!e && flags && s->defaultFlags) QoGxMapFlagsFromAppRecord(flags, s->defaultFlags);
  e = 0;
  auto* attr = reinterpret_cast<const QoTGxMapAttributes*>(ExecFirst(path, QO_UP, "MapAttr", 0, e));
  if (!e && attr) {
    QoGxMapSetDefaultAttributes(attr);
  } else if (s->defaultAttr && !s->defaultAttr->proj.body) {
    // a whole-world equidistant map of the default body
    QoTGxMapAttributes& d = *s->defaultAttr;
    d.proj.code = QO_GX_PROJ_EQCYL;
    d.proj.body = QoAsCbGetDefault(e);
    d.proj.eqRadius = d.proj.body ? d.proj.body->RefDistance : 6378137.0;
    d.zoom[0] = -90, d.zoom[1] = -180, d.zoom[2] = 90, d.zoom[3] = 180;
  }
  if (s->count == 0) {
    s->suppressPlacement = 1;
    QoGxMapAddWindow(path, data, arg, err);
    s->suppressPlacement = 0;
  }
  return data;
}

const QoTMethod* QoScGfxMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(sizeof kGfx / sizeof kGfx[0]);
  return kGfx;
}

const QoTMethod* QoScMapCtrlMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(sizeof kMapCtrl / sizeof kMapCtrl[0]);
  return kMapCtrl;
}
