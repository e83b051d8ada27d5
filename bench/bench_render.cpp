// Redraws on the QImage drawing device: a static rebuild of many points beside a bare
// QPainter drawing the same pixels (the floor), a frame of moving markers over the cached
// layer with few and with many static points, and the decoding of a raster frame (GDAL's
// time for the same frame: tools/time_rpf_gdal.sh).
#include <QImage>
#include <QPainter>
#include <QPen>
#include <vector>

#include "bench_peer.h"
#include "core/QoMMem.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxRender.h"
#include "graphics/QoGxSeg.h"
#include "maps/QoDbRpf.h"
#include "render/QoGxQtCanvas.h"

namespace {

// Times drawing through the QoGx layer beside plain QPainter work, and separately the decoding of
// a raster file. Scene builds a segment tree on a fresh Qt device: a root holding one long
// polyline from Walk and an empty dynamic segment. The rebuild benchmark then forces a redraw of
// the tree, while the marker benchmark refills the dynamic segment before redrawing. The floor
// draws the same Walk points with no segments. The loops sum the allocations counted around their
// bodies and pass the total to pyx_bench::Finish.
constexpr int W = 1920, H = 1080;

// A walk of short steps over the window, as coastlines and tracks are.
void Walk(int n, std::vector<double>& x, std::vector<double>& y) {
  x.resize(size_t(n)), y.resize(size_t(n));
  // The fixed seed gives the same path on each call, which is what makes the rebuild and the floor
  // comparable.
  uint32_t s = 12345;
  double px = W / 2, py = H / 2;
  for (int i = 0; i < n; ++i) {
    s = s * 1664525u + 1013904223u;
    // The top three bits give 0 to 7, so a step is -3 to 4 pixels and the walk drifts slowly right
    // and down.
    px += double(int(s >> 29) - 3);
    py += double(int((s >> 26) & 7) - 3);
    // A point outside the margin restarts at the centre: 1918 plus a step of 1 gives 1919, above W
    // - 2, and becomes 960.
    if (px < 1 || px > W - 2) px = W / 2;
    if (py < 1 || py > H - 2) py = H / 2;
    x[size_t(i)] = px, y[size_t(i)] = py;
  }
}

// The device calls take no handle, and the constructor frees whatever device exists, so two Scenes
// must not be alive at once.
struct Scene {
  int32_t root = 0, dynamic = 0;
  QoTGxWindow* w = nullptr;
  explicit Scene(int points) {
    QoErr e;
    QoGxDeviceFree(e);
    QoGxQtInstall();
    QoGxDeviceInit(1);
    w = QoGxCurrentWindow();
    w->mapWindow = 1;
    QoGxWinSetClientSize(w, W, H);
    // The world extents equal the window's pixels, so the walk's coordinates serve here as they do
    // in the floor.
    QoGxSetWorldWindow(0, H, W, 0);
    const char* names[] = {"black", "red", "green", "white"};
    QoGxSetColorTable(0, 4, names, nullptr);
    root = QoGxSegNewId();
    QoGxSegOpen(root);
    QoGxSegClose(root);
    std::vector<double> x, y;
    Walk(points, x, y);
    int32_t st = QoGxSegNewId();
    QoGxSegOpen(st);
    // Index 2 counts from 0 in the table above, so it is "green".
    QoGxSetLineColor(2);
    QoGxAddPolyline(x.data(), y.data(), points);
    QoGxSegClose(st);
    QoGxSegAddChild(root, st);
    // Dynamic mode is on just while the marker segment is made and attached, which keeps the
    // polyline in the static part.
    QoGxSetSegDynamicMode(1);
    dynamic = QoGxSegNewId();
    QoGxSegOpen(dynamic);
    QoGxSegClose(dynamic);
    QoGxSegAddChild(root, dynamic);
    QoGxSetSegDynamicMode(0);
    // The first draw happens here, outside the timed loops.
    QoGxSegRedraw(root);
  }
  ~Scene() {
    QoErr e;
    QoGxDeviceFree(e);
  }
};

void BM_StaticRebuild(benchmark::State& state) {
  Scene sc(int(state.range(0)));
  long long allocs = 0;
  for (auto _ : state) {
    const long long before = pyx_bench::Allocs();
    QoGxWinSetForceRedraw(sc.w, 1);
    QoGxSegRedraw(sc.root);
    allocs += pyx_bench::Allocs() - before;
  }
  pyx_bench::Finish(state, allocs, state.range(0));
}

void BM_QPainterFloor(benchmark::State& state) {
  QoGxQtInstall();
  std::vector<double> x, y;
  int n = int(state.range(0));
  Walk(n, x, y);
  std::vector<QPoint> pts(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) pts[size_t(i)] = QPoint(int(x[size_t(i)]), int(y[size_t(i)]));
  QImage img(W, H, QImage::Format_RGB32);
  long long allocs = 0;
  for (auto _ : state) {
    const long long before = pyx_bench::Allocs();
    img.fill(0xff000000u);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(QColor(0, 255, 0));
    pen.setCosmetic(true);
    p.setPen(pen);
    p.drawPolyline(pts.data(), n);
    // Ends painting before the count is read; left to the destructor, its work would fall outside
    // the count.
    p.end();
    allocs += pyx_bench::Allocs() - before;
  }
  pyx_bench::Finish(state, allocs, n);
}

void BM_MovingMarkers(benchmark::State& state) {
  Scene sc(int(state.range(0)));
  long long allocs = 0;
  int frame = 0;
  for (auto _ : state) {
    const long long before = pyx_bench::Allocs();
    // The id is kept and reopened, so the segment need not be attached to the root again.
    QoGxSegRecycle(sc.dynamic);
    QoGxSegOpen(sc.dynamic);
    QoGxSetMarkerColor(3);
    // Marker k starts at x = 20 + 17k and moves one pixel right per frame, wrapping after 1880;
    // marker 36 has y = 20 + 1044 % 1040 = 24.
    for (int k = 0; k < 100; ++k)
      QoGxAddMarker(20 + (k * 17 + frame) % (W - 40), 20 + (k * 29) % (H - 40), k % 6);
    QoGxSegClose(sc.dynamic);
    QoGxSegRedraw(sc.root);
    ++frame;
    allocs += pyx_bench::Allocs() - before;
  }
  pyx_bench::Finish(state, allocs, 1);
}

void BM_RpfFrameDecode(benchmark::State& state) {
  std::string path = std::string(PYX_BENCH_SOURCE_DIR) + "/../tests/data/maps/rpf/cib.ntf";
  long long allocs = 0;
  for (auto _ : state) {
    const long long before = pyx_bench::Allocs();
    QoTDbRpfImageOut out{};
    QoErr err;
    QoDbRpfReadFrameRGB(path.c_str(), &out, err);
    if (err) state.SkipWithError("the frame did not decode");
    QoDbRpfFreeFrameRGB(out.rows, err);
    QoMMemFree(out.colors, err);
    allocs += pyx_bench::Allocs() - before;
  }
  pyx_bench::Finish(state, allocs, 1);
}

BENCHMARK(BM_StaticRebuild)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QPainterFloor)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovingMarkers)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RpfFrameDecode)->Unit(benchmark::kMillisecond);

// The initializer runs before main, and the names must match the registered ones, argument
// included.
const bool kPairs =
    pyx_bench::AddPair("static rebuild, 10^6 points", "BM_StaticRebuild/1000000",
                       "bare QPainter drawPolyline", "BM_QPainterFloor/1000000") &&
    pyx_bench::AddPair("100 moving markers, 10^6 static", "BM_MovingMarkers/1000000",
                       "the same over 10^3 static", "BM_MovingMarkers/1000");

}  // namespace
