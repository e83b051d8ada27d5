/*
 * Draws chains in the map windows and supplies the method tables for chains, constellations and
 * the scenario's extension. A chain's static graphics are redrawn from its strands on DrawGfx. The
 * animated ones are made in each animation cycle: the extension walks its chains, collects the
 * links of the strands that hold at the current time, and draws them once all chains are walked.
 * Links are shared between chains, so several lines between the same two objects can be laid out
 * side by side along it. Segments must exist before anything is drawn, and a chain not yet
 * computed is computed first.
 */
#include "addons/chains/QoChGfx.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "addons/chains/QoChAvailMtx.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxObjPick.h"
#include "graphics/QoGxSeg.h"
#include "objects/scenario/QoScen.h"
#include "time/QoUtInterval.h"

namespace {

constexpr double kRadToDeg = 57.29577951308232;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

QoTChGfxExt* Ext(QoWord data) { return reinterpret_cast<QoTChGfxExt*>(data); }

// The path comes back allocated, so it is copied into a string and freed here. A record whose path
// cannot be had gives an empty string, which the callers skip.
std::string PathOfRecord(const void* rec) {
  QoErr e = 0;
  char* p = QoUtGetInstPath(reinterpret_cast<QoWord>(rec), e);
  std::string s = p && !e ? p : "";
  if (p) QoMMemFree(p, e);
  return s;
}

// The common answer for IsViewBase and IsViewDest in the tables below: none of these objects can
// serve as either end of a view.
QoWord Zero(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }

// Makes the segments and the default look of a chain; a constellation gets none. A second call
// finds gfx set and returns, so segments are not made twice and the colour is not advanced again.
QoWord InitGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  if (!ch || ch->kind != 0) return 0;
  if (ch->gfx) return data;
  auto* g = QoMMemNew<QoTChGfx>(err);
  if (!g) return 0;
  g->showAnimationLine = 1;
  QoErr e = 0;
  const auto parent = static_cast<int32_t>(ExecFirst(path, QO_UP, "ParentSeg", 0, e));
  QoGxSetSegSharedMode(1);
  g->topSeg = QoGxSegNewId();
  g->staticSeg = QoGxSegNewId();
  g->animSeg = QoGxSegNewId();
  QoGxSegAddChild(parent, g->topSeg);
  QoGxSegAddChild(g->topSeg, g->staticSeg);
  // Dynamic mode is on only while the animation segment is attached, since that one is redrawn in
  // each cycle. Both modes are switched off again so that segments made later by others do not
  // inherit them.
  QoGxSetSegDynamicMode(1);
  QoGxSegAddChild(g->topSeg, g->animSeg);
  QoGxSetSegDynamicMode(0);
  QoGxSetSegSharedMode(0);
  const QoTGxPickHandler h{QoGxPickToObject, data};
  QoGxSegSetPickHandler(g->animSeg, &h);
  const int32_t color = QoGxNextDefaultColor();
  // Both colours start out the same. These values hold until something sets others, such as the
  // Attributes block of a loaded file.
  ch->staticColor = ch->animationColor = color;
  ch->animationLineWidth = 1.0;
  ch->staticLineWidth = 3.0;
  ch->gfx = g;
  return data;
}

// Each object of each strand is asked to draw itself over the strand's intervals. The drawing
// therefore lies with the objects, while the colour and the width come from the chain.
QoWord DrawGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  if (!ch || !ch->gfx) return data;
  if (!ch->computed) {
    // A force of 0 is passed by address. If the computation yields no strands, the segment is just
    // left empty.
    int32_t force = 0;
    QoErr e = 0;
    QoChComputeChain(path, data, reinterpret_cast<QoWord>(&force), e);
  }
  QoTChGfx* g = ch->gfx;
  // Cleared before showStatic is tested, so that switching the static graphics off also removes
  // what was drawn earlier.
  QoGxSegClear(g->staticSeg);
  if (!ch->strands || ch->strands->count == 0 || !g->showStatic) return data;
  QoGxSegOpen(g->staticSeg);
  QoGxSetLineStyle(0);
  QoErr e = 0;
  QoTList* paths = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
  for (int32_t i = 0; paths && i < ch->strands->count; ++i) {
    auto* s = static_cast<QoTChStrand*>(ch->strands->entries[i]);
    // One list serves all strands and has to be emptied for each, or the objects of earlier
    // strands would be drawn again with the wrong intervals.
    QoUtListClear(paths, e);
    QoChStrandObjectPaths(path, s->name, paths, e);
    for (int32_t k = 0; k < paths->count; ++k) {
      // Set again for each object, so that nothing an earlier object's drawing left behind carries
      // over.
      QoGxSetMarkerColor(ch->staticColor);
      QoGxSetLineWidth(ch->staticLineWidth);
      QoErr ie = 0;
      ExecFirst(static_cast<const char*>(paths->entries[k]), QO_UPLOCAL, "InviewGfx",
                reinterpret_cast<QoWord>(s->intervals), ie);
    }
  }
  if (paths) QoUtListDelete(paths, e);
  QoGxSetLineWidth(1.0);
  QoGxSegClose(g->staticSeg);
  return data;
}

// Empties the two segments but keeps them, so the chain can be drawn again without InitGfx.
QoWord ClearGfx(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  if (ch && ch->gfx) {
    QoGxSegClear(ch->gfx->staticSeg);
    QoGxSegClear(ch->gfx->animSeg);
  }
  return data;
}

QoWord RemoveGfx(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  if (!ch || !ch->gfx) return data;
  // Only the top segment is deleted by name, as the static and animation segments hang below it.
  // Setting gfx to null afterwards turns the other methods into no-ops and lets InitGfx start
  // afresh.
  QoGxSegDelete(ch->gfx->topSeg);
  QoErr e = 0;
  QoMMemFree(ch->gfx, e);
  ch->gfx = nullptr;
  return data;
}

QoWord ObjectPicked(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* pick = reinterpret_cast<QoTGxPickArg*>(arg);
  if (!pick || !QoChRec(data)) return 0;
  QoGxShowPickedObject(path, pick);
  return data;
}

// ---- constellation tools

std::vector<std::string> MemberPaths(const char* path) {
  std::vector<std::string> out;
  QoErr e = 0;
  auto* l = reinterpret_cast<QoTList*>(ExecFirst(path, QO_LOCAL, "ObjectPaths", 0, e));
  for (int32_t i = 0; l && i < l->count; ++i)
    out.emplace_back(static_cast<const char*>(l->entries[i]));
  if (l) QoUtListDelete(l, e);
  return out;
}

// Sends a message to each member and to the objects below it, since a constellation has no
// graphics of its own. With redraw each member is drawn again at once, and a single UpdateGfx goes
// up to the parent after the last one.
void ToMembers(const char* path, const char* message, bool redraw) {
  for (const std::string& p : MemberPaths(path)) {
    QoErr e = 0;
    Exec(p.c_str(), QO_LOCAL, message, 0, nullptr, e);
    // The error is reset before each call so that a member that does not know the message has no
    // effect on the next.
    e = 0;
    Exec(p.c_str(), QO_DOWN, message, 0, nullptr, e);
    if (!redraw) continue;
    QoGxSetForceRedraw(1);
    e = 0;
    Exec(p.c_str(), QO_DOWN, "DrawGfx", 0, nullptr, e);
    e = 0;
    Exec(p.c_str(), QO_LOCAL, "DrawGfx", 0, nullptr, e);
  }
  if (redraw) {
    QoErr e = 0;
    ExecFirst(path, QO_UP, "UpdateGfx", 0, e);
  }
}

QoWord SaveGfxFlags(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  // Saving flags changes nothing on the screen, so no redraw is asked for, unlike in the two
  // methods that follow.
  ToMembers(path, "SaveGfxFlags", false);
  return data;
}
QoWord HideAllGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  ToMembers(path, "HideAllGfx", true);
  return data;
}
QoWord RestoreGfxFlags(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  ToMembers(path, "RestoreGfxFlags", true);
  return data;
}
QoWord ToolHide(const char* path, QoWord data, QoWord arg, QoErr& err) {
  // The flags must be saved before hiding. In the other order the hidden state would be saved, and
  // a later restore would bring nothing back.
  SaveGfxFlags(path, data, arg, err);
  return HideAllGfx(path, data, arg, err);
}

// ---- the scenario extension

QoWord ExtNew(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto* x = QoMMemNew<QoTChGfxExt>(err);
  if (!x) return 0;
  // The list refers to chains that it does not own: deleting an entry frees nothing, and entries
  // are compared by pointer.
  x->chains = QoUtListCreate(QoUtListNoFree, QoUtListCmpPtr, QO_LIST_APPEND, err);
  if (!x->chains) {
    QoErr e = 0;
    QoMMemFree(x, e);
    return 0;
  }
  return reinterpret_cast<QoWord>(x);
}

QoWord ExtUnload(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTChGfxExt* x = Ext(data);
  if (!x) return 0;
  // an unload sends no RemoveGfx first: the segments InitGfx made go with the extension
  if (x->topSeg && QoGxDeviceGet()) QoGxSegDelete(x->topSeg);
  QoErr e = 0;
  QoUtListDelete(x->chains, e);
  // The links were made with new and so need delete, while the record itself came from QoMMemNew
  // and goes back through QoMMemFree.
  delete x->links;
  QoMMemFree(x, e);
  return 0;
}

// Hands out the extension's record itself, so that other code can reach it by sending
// ChGfxExtInst.
QoWord ExtInst(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return data;
}

QoWord ExtInitGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTChGfxExt* x = Ext(data);
  // A topSeg of 0 means that no segments exist. This makes the call repeatable, which ExtAnimCycle
  // relies on when it calls it on first use.
  if (!x || x->topSeg) return data;
  QoErr e = 0;
  const auto parent = static_cast<int32_t>(ExecFirst(path, QO_UPLOCAL, "ParentSeg", 0, e));
  QoGxSetSegSharedMode(1);
  x->topSeg = QoGxSegNewId();
  x->childSeg = QoGxSegNewId();
  QoGxSegAddChild(parent, x->topSeg);
  QoGxSetSegDynamicMode(1);
  QoGxSegAddChild(x->topSeg, x->childSeg);
  QoGxSetSegDynamicMode(0);
  QoGxSetSegSharedMode(0);
  return data;
}

QoWord ExtClearGfx(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (QoTChGfxExt* x = Ext(data); x && x->topSeg) QoGxSegClear(x->childSeg);
  return data;
}

QoWord ExtRemoveGfx(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (QoTChGfxExt* x = Ext(data); x && x->topSeg) {
    QoGxSegDelete(x->topSeg);
    // The ids must return to 0, as the other methods take any other value for a living segment and
    // ExtInitGfx would not make new ones.
    x->topSeg = x->childSeg = 0;
  }
  return data;
}

// The central body of an object, or the fallback if the object gives none or fails. DrawLink
// passes the map's body, so such an object is treated as belonging to the map.
QoTAsCentBody* BodyOf(const std::string& path, QoTAsCentBody* fallback) {
  QoErr e = 0;
  auto* b =
      reinterpret_cast<QoTAsCentBody*>(ExecFirst(path.c_str(), QO_UPLOCAL, "CentralBody", 0, e));
  return b && !e ? b : fallback;
}

bool IsCelestial(const std::string& path) {
  QoErr e = 0;
  const char* cls = QoUtGetClassName(path.c_str(), e);
  return cls && (std::strcmp(cls, "Planet") == 0 || std::strcmp(cls, "Star") == 0);
}

// Puts the object's position into out, in the frame of the map's body. False means that there is
// no usable position, and DrawLink then gives up the whole link.
bool Position(const std::string& path, QoTAnimCycleData* anim, QoTAsCentBody* body,
              QoTAsCentBody* mapBody, double out[3]) {
  QoErr e = 0;
  auto* p = reinterpret_cast<const double*>(
      ExecFirst(path.c_str(), QO_UPLOCAL, "ECFPosition", reinterpret_cast<QoWord>(anim), e));
  if (!p || e) return false;
  // Only an object of another body needs converting. Planets and stars are taken over as they
  // answer, even if their body differs from the map's.
  if (body != mapBody && !IsCelestial(path)) {
    e = 0;
    QoAsConvCrdCbToCb(anim->time, body, 0, 0.0, p, nullptr, mapBody, 0, 0.0, out, nullptr, e);
    return e == 0;
  }
  std::memcpy(out, p, 3 * sizeof(double));
  return true;
}

// Finds the link between two objects in either direction, so A to B and B to A share one entry,
// and adds it if there is none. The reference may dangle after the next call, because adding an
// entry can move the vector's storage.
QoTChLinkPair& LinkOf(std::vector<QoTChLinkPair>& links, const std::string& a,
                      const std::string& b) {
  for (QoTChLinkPair& l : links)
    if ((l.a == a && l.b == b) || (l.a == b && l.b == a)) return l;
  links.push_back({a, b, {}, {}, {}});
  return links.back();
}

void DrawLink(QoTChLinkPair& l, QoTAnimCycleData* anim, QoTChGfxExt* x) {
  QoTAsCentBody* map = anim->mapBody;
  if (!map) return;
  QoTAsCentBody* ba = BodyOf(l.a, map);
  QoTAsCentBody* bb = BodyOf(l.b, map);
  // At least one end must belong to the body shown on the map; a link entirely between other
  // bodies is left out.
  if (ba != map && bb != map) return;
  double pa[3], pb[3];
  if (!Position(l.a, anim, ba, map, pa) || !Position(l.b, anim, bb, map, pb)) return;
  const int32_t n = static_cast<int32_t>(l.pieces.size());
  // The kind of projection decides which coordinates are handed over: 0 takes latitude and
  // longitude, 1 the fixed points, and 2 both.
  const bool wantLLA = anim->projKind == 0 || anim->projKind == 2;
  const bool wantFixed = anim->projKind == 1 || anim->projKind == 2;
  if (n >= 1) {
    // Each line on this link gets an equal part of it, so n parts need n + 1 points. With two
    // pieces and ends at 0 and 10 the points are 0, 5 and 10; the first piece is drawn from 0 to 5
    // and the second from 5 to 10.
    l.points.resize(3 * static_cast<size_t>(n + 1));
    std::vector<double> lla(3 * static_cast<size_t>(n + 1));
    for (int32_t k = 0; k <= n; ++k) {
      double* q = &l.points[3 * static_cast<size_t>(k)];
      for (int i = 0; i < 3; ++i) q[i] = pa[i] + k * (pb[i] - pa[i]) / n;
      QoErr e = 0;
      QoAsCb1PtCartToLLA(map, q, nullptr, &lla[3 * static_cast<size_t>(k)], nullptr, e);
    }
    QoGxSetSegDynamicMode(1);
    for (int32_t k = 0; k < n; ++k) {
      const QoTChLinePiece& piece = l.pieces[static_cast<size_t>(k)];
      QoGxSegOpen(piece.seg);
      QoGxSetLineStyle(0);
      QoGxSetLineWidth(piece.width);
      QoGxSetMarkerColor(piece.color);
      const double* a = &lla[3 * static_cast<size_t>(k)];
      const double* b = a + 3;
      double lat[2] = {a[0] * kRadToDeg, b[0] * kRadToDeg},
             lon[2] = {a[1] * kRadToDeg, b[1] * kRadToDeg};
      QoGxAddMapLineElem(wantLLA ? lat : nullptr, wantLLA ? lon : nullptr,
                         wantFixed ? &l.points[3 * static_cast<size_t>(k)] : nullptr, 2,
                         wantFixed ? 1 : 0);
      // The hop number is drawn only on strands with more than one hop. hopCount is 0 when the
      // link direction is switched off, so the same test also suppresses the label then.
      if (piece.hopCount > 1) {
        auto wrap = [](double v) {
          v = std::fmod(v, kTwoPi);
          return v < 0 ? v + kTwoPi : v;
        };
        double mlon = (wrap(a[1]) + wrap(b[1])) / 2;
        if (mlon > kPi) mlon -= kTwoPi;
        QoTGxLatLon ll{(a[0] + b[0]) / 2, mlon, 0, 0};
        double mid[3];
        const double* f0 = &l.points[3 * static_cast<size_t>(k)];
        for (int i = 0; i < 3; ++i) mid[i] = (f0[i] + f0[i + 3]) / 2;
        char text[16];
        std::snprintf(text, sizeof text, "%d", piece.hop);
        QoGxAddMapLabel(map, &ll, mid, 0, wantFixed ? 1 : 0, text, 0);
      }
      QoGxSetLineWidth(1.0);
      QoGxSegClose(piece.seg);
    }
    QoGxSetSegDynamicMode(0);
  }
  if (!l.highlights.empty() && x->childSeg) {
    QoGxSetSegDynamicMode(1);
    QoGxSegOpen(x->childSeg);
    // Highlights are not divided as lines are: if several chains highlight the same link, the
    // first one walked gives the colour.
    QoGxSetMarkerColor(l.highlights.front());
    QoTAnimCycleData copy = *anim;
    QoErr e = 0;
    // The end's position travels in the reserved bytes of a copy, which must hold three doubles.
    // The copy keeps the cycle's own data unchanged for the links still to come.
    std::memcpy(copy.reserved, pa, sizeof pa);
    ExecFirst(l.a.c_str(), QO_UPLOCAL, "InviewAnimateGfx", reinterpret_cast<QoWord>(&copy), e);
    std::memcpy(copy.reserved, pb, sizeof pb);
    e = 0;
    ExecFirst(l.b.c_str(), QO_UPLOCAL, "InviewAnimateGfx", reinterpret_cast<QoWord>(&copy), e);
    QoGxSegClose(x->childSeg);
    QoGxSetSegDynamicMode(0);
  }
}

QoWord ExtAnimCycle(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTChGfxExt* x = Ext(data);
  if (!x) return 0;
  // a scenario made without its extensions' graphics gets the segments on first use
  if (!x->topSeg) ExtInitGfx(path, data, 0, err);
  QoErr e = 0;
  auto* made =
      reinterpret_cast<QoTAnimCycleData*>(ExecFirst(path, QO_UPLOCAL, "CreateAnimData", arg, e));
  if (!made || e) return 0;
  // Worked on as a copy, so that filling in a missing map body does not change the record that
  // CreateAnimData answered.
  QoTAnimCycleData anim = *made;
  // without a map window the cycle names no body: the scenario's default one
  if (!anim.mapBody) anim.mapBody = QoAsCbGetDefault(e);
  QoGxSegClear(x->childSeg);
  auto* links = new std::vector<QoTChLinkPair>();
  QoTList* paths = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
  for (int32_t ci = 0; paths && x->chains && ci < x->chains->count; ++ci) {
    auto* ch = static_cast<QoTChain*>(x->chains->entries[ci]);
    const std::string cpath = PathOfRecord(ch);
    if (cpath.empty() || !QoChRec(reinterpret_cast<QoWord>(ch))) continue;
    if (!ch->computed) {
      int32_t force = 0;
      QoErr ce = 0;
      QoChComputeChain(cpath.c_str(), reinterpret_cast<QoWord>(ch),
                       reinterpret_cast<QoWord>(&force), ce);
    }
    QoTChGfx* g = ch->gfx;
    // Cleared before the switches are looked at, so that lines from the last cycle disappear when
    // the chain is switched off or has no strand left.
    if (g) QoGxSegClear(g->animSeg);
    const bool hasStrands =
        (ch->strands && ch->strands->count > 0) || (ch->costStrands && ch->costStrands->count > 0);
    if (!g || !hasStrands || !(g->showAnimationHighlight || g->showAnimationLine)) continue;
    // Turns a row of objects into links between neighbours. For A, B and C there are two hops: A
    // to B is number 1 of 2, and B to C number 2 of 2. Fewer than two objects give no link.
    auto walk = [&](const std::vector<std::string>& objs) {
      const int32_t hops = static_cast<int32_t>(objs.size()) - 1;
      for (int32_t h = 1; h <= hops; ++h) {
        QoTChLinkPair& l =
            LinkOf(*links, objs[static_cast<size_t>(h - 1)], objs[static_cast<size_t>(h)]);
        if (g->showAnimationLine)
          l.pieces.push_back({ch->animationColor, ch->animationLineWidth, g->animSeg,
                              g->showLinkDirection ? h : 0, g->showLinkDirection ? hops : 0});
        if (g->showAnimationHighlight) l.highlights.push_back(ch->animationColor);
      }
    };
    std::vector<std::string> objs;
    for (int32_t i = 0; ch->costStrands && i < ch->costStrands->count; ++i) {
      auto* iv = static_cast<const QoTUtInterval*>(ch->costStrands->entries[i]);
      // Both ends of the interval count as inside.
      if (!(iv->start <= anim.time && anim.time <= iv->stop)) continue;
      objs.clear();
      // The interval's extra holds the strand's nodes as records, so their paths have to be looked
      // up. Ordinary strands get theirs from the strand's name instead.
      auto* nodes = static_cast<const QoTList*>(iv->extra);
      for (int32_t k = 0; nodes && k < nodes->count; ++k) {
        const std::string p = PathOfRecord(nodes->entries[k]);
        if (!p.empty()) objs.push_back(p);
      }
      walk(objs);
    }
    for (int32_t i = 0; ch->strands && i < ch->strands->count; ++i) {
      auto* s = static_cast<const QoTChStrand*>(ch->strands->entries[i]);
      QoErr ie = 0;
      if (!QoUtIntervalListContains(anim.time, s->intervals, ie)) continue;
      QoUtListClear(paths, e);
      QoChStrandObjectPaths(cpath.c_str(), s->name, paths, e);
      objs.clear();
      for (int32_t k = 0; k < paths->count; ++k)
        objs.emplace_back(static_cast<const char*>(paths->entries[k]));
      walk(objs);
    }
  }
  if (paths) QoUtListDelete(paths, e);
  // Drawing waits until all chains are walked, because only then is it known into how many pieces
  // each link has to be divided.
  for (QoTChLinkPair& l : *links) DrawLink(l, &anim, x);
  // Whether a 3-D view is active is asked once, and the answer is kept for as long as the
  // extension lives.
  if (!x->asked3d) {
    x->asked3d = 1;
    e = 0;
    x->active3d = ExecFirst(path, QO_UPLOCAL, "EboIsActive", 0, e) != 0 && !e;
  }
  // the list of the last cycle stays only while a 3-D view reads it; the one it replaces goes
  delete x->links;
  x->links = nullptr;
  if (x->active3d)
    x->links = links;
  else
    delete links;
  return 0;
}

const QoTMethod kChainGfx[] = {
    {"IsViewBase", Zero, 0},           {"IsViewDest", Zero, 0},   {"InitGfx", InitGfx, 0},
    {"DrawGfx", DrawGfx, 0},           {"ClearGfx", ClearGfx, 0}, {"RemoveGfx", RemoveGfx, 0},
    {"ObjectPicked", ObjectPicked, 0},
};
// The two tool entries stand for the constellation's menu commands. Restoring needs no function of
// its own, since RestoreGfxFlags already redraws.
const QoTMethod kConstellationGfx[] = {
    {"IsViewBase", Zero, 0},
    {"IsViewDest", Zero, 0},
    {"SaveGfxFlags", SaveGfxFlags, 0},
    {"RestoreGfxFlags", RestoreGfxFlags, 0},
    {"HideAllGfx", HideAllGfx, 0},
    {"UiToolHide Graphics", ToolHide, 0},
    {"UiToolRestore Graphics", RestoreGfxFlags, 0},
};
const QoTMethod kExt[] = {
    {"NEW", ExtNew, 0},
    {"UNLOAD", ExtUnload, 0},
    {"AnimCycle", ExtAnimCycle, 0},
    {"ChGfxExtInst", ExtInst, 0},
};
const QoTMethod kExtGfx[] = {
    {"IsViewBase", Zero, 0},      {"IsViewDest", Zero, 0},        {"InitGfx", ExtInitGfx, 0},
    {"ClearGfx", ExtClearGfx, 0}, {"RemoveGfx", ExtRemoveGfx, 0},
};

}  // namespace

// The links stay the extension's property and may be read only until the next animation cycle or
// the unload. The answer is null without an extension, before the first cycle, and when no 3-D
// view is active.
const std::vector<QoTChLinkPair>* QoChGfxExtLinks(const QoTChGfxExt* ext) {
  return ext ? ext->links : nullptr;
}

// The table is static, so the caller must not free it; count may be null if its length is not
// wanted. The three functions below work alike.
const QoTMethod* QoChChainGfxMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kChainGfx));
  return kChainGfx;
}
const QoTMethod* QoChConstellationGfxMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kConstellationGfx));
  return kConstellationGfx;
}
const QoTMethod* QoChGfxExtMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kExt));
  return kExt;
}
const QoTMethod* QoChGfxExtGfxMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kExtGfx));
  return kExtGfx;
}
