/*
 * Draws a window's segment tree onto a printer canvas, and writes a window's painted picture to an
 * image file. For printing, QoGxPrintWindow puts the printer canvas in place of the window's
 * target, walks the tree with QoGxPrintElement and ends with QoGxPrintEnd; what is put back
 * meanwhile waits in g_saved. Saving does not draw: QoGxSaveWindowImage reads the rows of the
 * current window's dynamic layer and hands them to a row writer or to an installed encoder.
 */
#include "graphics/QoGxPrint.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/QoUtError.h"
#include "graphics/QoGfxMarker.h"
#include "graphics/QoGxErrors.h"
#include "graphics/QoGxImage.h"
#include "graphics/QoGxImageFile.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxRender.h"
#include "platform/PxConfig.h"

namespace {

QoTGxPngEncoder g_png = nullptr;
QoTGxPngEncoder g_pdf = nullptr;
// There is a single slot, so each QoGxPrintBegin needs its QoGxPrintEnd before the next one
// starts.
struct Saved {
  QoGxCanvas* target;
  int32_t highlight;
  double viewport[4];
};
Saved g_saved{};

// The map entry's graphics record goes before the window's own; the result can still be null.
QoTGxMapGfx* Gfx(QoTGxWindow* w) {
  return w->mapEntry && w->mapEntry->gfx ? w->mapEntry->gfx : w->mapGfx;
}

void StretchCache(const QoTGxBitmap* cache, const QoTGxPrintJob* job) {
  QoGxCanvas* c = QoGxTarget();
  if (!c || !cache || !job) return;
  c->Blit(*cache, job->left, job->top, job->right - job->left, job->bottom - job->top, 0, 0,
          cache->width, cache->height, -1);
}

}  // namespace

void QoGxPrintBegin(int32_t flag, QoTGxPrintJob* job) {
  if (flag == 0) return QoGxPrintEnd(0, job);
  if (!job || !job->printer) return;
  QoTGxWindow* w = QoGxCurrentWindow();
  g_saved.target = w->target;
  g_saved.highlight = w->highlight;
  std::memcpy(g_saved.viewport, w->viewport, sizeof w->viewport);
  QoGxCanvas* p = job->printer;
  w->target = p;
  w->highlight = 0;
  // Only a canvas without font metrics gets a font, sized by its resolution: 600 pixels per inch
  // gives 600 / 8 + 5 = 80.
  if (p->Metrics().height <= 0) p->SetFont(job->ppiY / 8 + 5, 0);
  int32_t width = p->Width();
  job->left = 0;
  job->right = width;
  // The band is twice as wide as high, centred on the page: for 2000 x 3000 pixels it runs from
  // 1000 to 2000, and the viewport set below ends 10 pixels short of its right and bottom edges.
  job->top = (p->Height() - width / 2) / 2;
  job->bottom = job->top + width / 2;
  p->ClipRect(job->left, job->top, job->right, job->bottom);
  QoGxSetViewport(0, job->top, width - 10, job->bottom - 10);
}

void QoGxPrintEnd(int32_t, QoTGxPrintJob* job) {
  if (!job || !job->printer) return;
  QoTGxWindow* w = QoGxCurrentWindow();
  job->printer->ClipRect(0, 0, 0, 0);
  w->target = nullptr;
  w->highlight = g_saved.highlight;
  QoGxSetCurrentWindow(w);
}

// Called by the segment walk with the job passed as a word. With a null job the cached images are
// skipped and markers get a band width of 0.
void QoGxPrintElement(QoTGxSegment* seg, QoTGxElement* el, QoWord data) {
  if (!el) return;
  auto* job = reinterpret_cast<QoTGxPrintJob*>(data);
  QoTGxWindow* w = QoGxCurrentWindow();
  switch (el->type) {
    case QO_GX_GIMG: {
      // the cached picture of the window, stretched over the band
      auto* r = static_cast<QoTGxImageRec*>(el->data);
      if (!r->cache) QoGxDrawElement(seg, el, w);  // makes the cache (drawn, then covered)
      StretchCache(r->cache, job);
      break;
    }
    case QO_GX_GIML: {
      auto* r = static_cast<QoTGxImageListRec*>(el->data);
      if (!r->cache) QoGxDrawElement(seg, el, w);
      StretchCache(r->cache, job);
      break;
    }
    case QO_GX_GMRK: {
      auto* m = static_cast<QoTGxMarkerRec*>(el->data);
      QoGxPrintMarker(m->x, m->y, m->style, job ? job->right - job->left : 0);
      break;
    }
    // The ordinary drawing routine serves for these, because the window's target is the printer
    // canvas by now.
    case QO_GX_GPLN:
    case QO_GX_GPLG:
    case QO_GX_GPGN:
    case QO_GX_GRGN:
    case QO_GX_GTXT:
    case QO_GX_GTXL:
    case QO_GX_GMMK:
    case QO_GX_GMLN:
    case QO_GX_GMLG:
    case QO_GX_GMPG:
    case QO_GX_GMRE:
    case QO_GX_GCOL:
    case QO_GX_GLNW:
    case QO_GX_GLNS:
    case QO_GX_GFIS:
      QoGxDrawElement(seg, el, w);
      break;
    default:
      break;  // highlighting and the rest are not printed
  }
}

void QoGxPrintWindow(QoTGxWindow* w, int32_t rootId, QoTGxPrintJob* job) {
  if (!w || !job || !job->printer) return;
  QoGxSetCurrentWindow(w);
  // Comes before the lookup and the walk, so that both see the tree as the fills leave it.
  QoGxSegRunWaitingFills();
  QoTGxSegment* root = QoGxSegFind(w, rootId);
  if (!root) return;
  QoGxPrintBegin(1, job);
  QoTGxMapGfx* g = Gfx(w);
  job->printer->FillRect(job->left, job->top, job->right, job->bottom,
                         QoGxColorToRGB(g && g->attr ? g->attr->background : 0));
  QoGxResetAttributes();
  // The root is cut from its following siblings so that the walk stays in its own subtree. The
  // link and the pick list are only borrowed: any new exit before they are put back would leave
  // the window's tree cut short.
  QoTGxSegment* savedNext = root->next;
  root->next = nullptr;
  QoTList* savedPicks = w->currentPicks;
  w->currentPicks = nullptr;
  QoGxSegWalk(root, QO_GX_WALK_ALL, QoGxPrintElement, reinterpret_cast<QoWord>(job));
  w->currentPicks = savedPicks;
  root->next = savedNext;
  QoGxPrintEnd(0, job);
}

void QoGxSetPngEncoder(QoTGxPngEncoder fn) { g_png = fn; }
void QoGxSetPdfEncoder(QoTGxPngEncoder fn) { g_pdf = fn; }

void QoGxSaveWindowImage(int32_t format, const char* path, QoErr& err) {
  err = 0;
  // PNG and PDF count as unsupported until their encoder is installed.
  if (format < 0 || (format > 4 && format != QO_GX_SAVE_PDF) ||
      (format == QO_GX_SAVE_PNG && !g_png) || (format == QO_GX_SAVE_PDF && !g_pdf)) {
    err = QO_GX_ERR_IMAGE;
    QoUtErrorPost(err, __FILE__, __LINE__, path, "unsupported image format");
    return;
  }
  QoTGxWindow* w = QoGxCurrentWindow();
  QoGxCanvas* layer = w->dynamicLayer;
  int32_t width = layer ? layer->Width() : 0, height = layer ? layer->Height() : 0;
  if (!layer || !path || !*path || width <= 0 || height <= 0) {
    err = QO_GX_ERR_IMAGE_WRITE;
    QoUtErrorPost(err, __FILE__, __LINE__, path ? path : "(no file name)",
                  "the window has no painted picture to save");
    return;
  }
  std::vector<uint8_t> row(size_t(width) * 3);
  // A full disk gives 10004 and every other failure 10005; an errno of 0 is reported as EIO.
  auto fail = [&](int e) {
    err = e == ENOSPC ? 10004 : 10005;
    QoUtErrorPost(err, __FILE__, __LINE__, path, pyx::platform::saveErrorText(e ? e : EIO).c_str());
  };
  if (format == QO_GX_SAVE_PNG || format == QO_GX_SAVE_PDF) {
    // The encoders take the whole picture at once, so it is held in memory: 4000 x 3000 pixels
    // need 36,000,000 bytes. `png` receives the PDF bytes too.
    std::vector<uint8_t> all(size_t(width) * size_t(height) * 3), png;
    for (int32_t y = 0; y < height; ++y) layer->ReadRow(y, &all[size_t(y) * row.size()]);
    if (!(format == QO_GX_SAVE_PNG ? g_png : g_pdf)(all.data(), width, height, png))
      return fail(EIO);
    QoTGxImageOut* wr = QoGxRawOpen(path);
    if (!wr) return fail(errno);
    if (!QoGxRawWrite(wr, png.data(), png.size())) {
      // The errno is fetched first, since the writer is gone once abandoned.
      int e = QoGxImageWriterErrno(wr);
      QoGxImageWriterAbandon(wr);
      return fail(e);
    }
    if (QoGxRawClose(wr) != 0) return fail(errno);
    return;
  }
  QoTGxImageOut* wr = nullptr;
  switch (format) {
    case QO_GX_SAVE_BMP:
      wr = QoGxBmpOpen(path, "wb", width, height, 24);
      break;
    case QO_GX_SAVE_RAS:
      wr = QoGxRasOpen(path, "wb", width, height, 24);
      break;
    case QO_GX_SAVE_SGI:
      wr = QoGxSgiOpen(path, "wb", width, height, 24);
      break;
    case QO_GX_SAVE_TIF:
      // Pixels per metre become the pixels per millimetre that the TIFF writer expects: 3780 gives
      // 3.78.
      wr = QoGxTifOpen(path, "wb", width, height, 24, layer->PixelsPerMetreX() / 1000.0,
                       layer->PixelsPerMetreY() / 1000.0, nullptr);
      break;
  }
  if (!wr) return fail(errno ? errno : EIO);
  for (int32_t i = 0; i < height; ++i) {
    // Bitmap rows go out bottom first: with 100 rows, i = 0 reads row 99 and i = 99 reads row 0.
    // The other formats take them top first.
    int32_t y = format == QO_GX_SAVE_BMP ? height - 1 - i : i;
    layer->ReadRow(y, row.data());
    int32_t n = format == QO_GX_SAVE_BMP   ? QoGxBmpWriteRow(wr, row.data())
                : format == QO_GX_SAVE_RAS ? QoGxRasWriteRow(wr, row.data())
                : format == QO_GX_SAVE_SGI ? QoGxSgiWriteRow(wr, row.data())
                                           : QoGxTifWriteRow(wr, row.data());
    // A row counts as written only when the writer answers at least the width in pixels, not in
    // bytes.
    if (n < width) {
      int e = QoGxImageWriterErrno(wr);
      QoGxImageWriterAbandon(wr);
      return fail(e);
    }
  }
  int32_t closed = format == QO_GX_SAVE_BMP   ? QoGxBmpClose(wr)
                   : format == QO_GX_SAVE_RAS ? QoGxRasClose(wr)
                   : format == QO_GX_SAVE_SGI ? QoGxSgiClose(wr)
                                              : QoGxTifClose(wr);
  if (closed != 0) fail(errno);
}

// Has the signature of QoTGxImageWriter. Saving works on the current window, so the entry's window
// is made current and stays so afterwards. A missing entry or window answers QO_GX_ERR without
// posting a message.
QoErr QoGxMapImageWriter(const char* path, QoTGxMapEntry* entry, int32_t format) {
  if (!entry || !entry->window) return QO_GX_ERR;
  QoGxSetCurrentWindow(entry->window);
  QoErr err = 0;
  QoGxSaveWindowImage(format, path, err);
  return err;
}
