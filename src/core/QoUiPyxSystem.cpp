/*
 * Puts a message-style timer and socket interface on top of the current event loop. Registering a
 * socket watches its descriptor for reading and lists it in g_sockets under its number. When the
 * loop reports an event, QoUiSocketDispatch finds the entry by that number and runs its callback.
 * Unregistering removes the entry, ends the watch and then frees the registration. Timers go
 * straight to the loop and leave no state here.
 */
#include "core/QoUiPyxSystem.h"

#include <cerrno>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "platform/PyxEventLoop.h"

namespace {

constexpr const char* kFile = "QoUiPyxSystem";
constexpr uint32_t kTimerMessage = 0x113;

struct SocketEntry {
  int32_t socket;
  QoTUiSocketReg* reg;
  QoTUiSocketFn callback;
};

QoTList* g_sockets = nullptr;  // SocketEntry by socket

// Compares instead of subtracting, since the difference of two int32_t values can overflow.
int CmpSocket(const void* a, const void* b) {
  int32_t x = static_cast<const SocketEntry*>(a)->socket;
  int32_t y = static_cast<const SocketEntry*>(b)->socket;
  return x > y ? 1 : (x < y ? -1 : 0);
}

void FreeEntry(void* entry, QoErr& err) { QoMMemFree(entry, err); }

uint32_t EventBits(unsigned events) {
  uint32_t bits = 0;
  if (events & pyx::kFdRead) bits |= QO_UI_FD_READ;
  if (events & pyx::kFdClosed) bits |= QO_UI_FD_CLOSE;
  return bits;
}

}  // namespace

int32_t QoUiWaitMessage() { return pyx::CurrentEventLoop().WaitAndDispatch(-1); }

uint32_t QoUiSetTimer(uint32_t periodMs, QoTUiTimerProc proc, QoWord) {
  // 0 stands for no timer, and QoUiKillTimer refuses it with 1.
  if (!proc) return 0;
  return pyx::CurrentEventLoop().AddTimer(periodMs, [proc](pyx::TimerId id) {
    // The time is cut to 32 bits, so it wraps to 0 about every 49.7 days (4294967296 ms).
    proc(0, kTimerMessage, id, static_cast<uint32_t>(pyx::MonotonicMs()));
  });
}

int32_t QoUiKillTimer(uint32_t id) {
  if (id == 0) return 1;
  pyx::CurrentEventLoop().RemoveTimer(id);
  return 0;
}

int32_t QoUtIOGetSocket(const QoTUtIOChannel* channel, int32_t* socket) {
  // The tag is compared character by character, so it needs no terminator, and it is checked
  // before the type or socket is read.
  if (!channel || channel->tag[0] != 'o' || channel->tag[1] != 'i' || channel->tag[2] != 'O' ||
      channel->tag[3] != 'I') {
    QoUtMsgPost(QO_MSG_ERROR, 1, 0, 0, kFile, __LINE__, "Invalid IO structure");
    return -1;
  }
  if (channel->ioType == QO_IO_PIPE) {
    QoUtMsgPost(QO_MSG_ERROR, 1, 0, 0, kFile, __LINE__,
                "File Discriptors for pipes not supported on PC");
    return -1;
  }
  if (channel->ioType != QO_IO_SOCKET) {
    QoUtMsgPost(QO_MSG_ERROR, 1, 0, 0, kFile, __LINE__, "Invalid IO Type: %d",
                static_cast<int>(channel->ioType));
    return -1;
  }
  // A null socket pointer is allowed and makes the call a pure check of the channel.
  if (socket) *socket = channel->socket;
  return 0;
}

int32_t QoUiSocketRegister(QoTUtIOChannel* channel, QoTUiSocketFn callback, QoWord userData,
                           QoTUiSocketReg** registration) {
  // Cleared first, so each failure return below leaves the caller with null.
  if (registration) *registration = nullptr;
  int32_t sock = -1;
  int32_t rc = QoUtIOGetSocket(channel, &sock);
  if (rc) return rc;
  QoErr err = 0;
  auto* reg = QoMMemNew<QoTUiSocketReg>(err);
  if (!reg) return -1;
  *reg = QoTUiSocketReg{sock, channel, userData};
  // The event bits are handed on, but the dispatcher ignores them: the callback has to learn from
  // the socket itself whether it was closed.
  bool watched = pyx::CurrentEventLoop().WatchFd(sock, pyx::kFdRead, [](int fd, unsigned ev) {
    QoUiSocketDispatch(QO_UI_SOCKET_MSG, static_cast<QoUWord>(fd),
                       static_cast<QoWord>(EventBits(ev)));
  });
  if (!watched) {
    QoUtMsgPost(QO_MSG_ERROR, 1, 0, 0, kFile, __LINE__, "WSAAsyncSelect failed, %d",
                errno ? errno : EBADF);
    QoMMemFree(reg, err);
    return -1;
  }
  if (!g_sockets) g_sockets = QoUtListCreate(FreeEntry, CmpSocket, QO_LIST_SORTED, err);
  auto* entry = QoMMemNew<SocketEntry>(err);
  // One test covers the list and the entry; the watch must end before the registration is given
  // up.
  if (!g_sockets || !entry) {
    pyx::CurrentEventLoop().UnwatchFd(sock);
    QoMMemFree(entry, err);
    QoMMemFree(reg, err);
    return -1;
  }
  *entry = SocketEntry{sock, reg, callback};
  QoUtListAddEntry(entry, g_sockets, err);
  if (registration) *registration = reg;
  return 0;
}

int32_t QoUiSocketDispatch(uint32_t message, QoUWord wParam, QoWord) {
  if (message != QO_UI_SOCKET_MSG || !g_sockets) return -1;
  QoErr err = 0;
  SocketEntry key{static_cast<int32_t>(wParam), nullptr, nullptr};
  auto* entry = static_cast<SocketEntry*>(QoUtListGetEntry(&key, g_sockets, err));
  if (!entry || !entry->callback) return -1;
  QoTUiSocketReg* reg = entry->reg;
  entry->callback(reg, reg, reg);  // may unregister: nothing of the entry is used after it
  return 0;
}

int32_t QoUiSocketUnregister(QoTUiSocketReg** registration) {
  if (!registration || !*registration) return 3;
  QoTUiSocketReg* reg = *registration;
  int32_t rc = 0;
  QoErr err = 0;
  if (g_sockets) {
    // CmpSocket looks at the number alone, so the rest of the key can stay null.
    SocketEntry key{reg->socket, nullptr, nullptr};
    void* entry = QoUtListRemoveEntry(&key, g_sockets, err);
    QoMMemFree(entry, err);
  }
  // A failed unwatch is posted and returned as -1, yet the registration is still freed and the
  // caller's pointer cleared.
  if (!pyx::CurrentEventLoop().UnwatchFd(reg->socket)) {
    QoUtMsgPost(QO_MSG_ERROR, 1, 0, 0, kFile, __LINE__, "WSAAsyncSelect failed, %d", EBADF);
    rc = -1;
  }
  QoMMemFree(reg, err);
  *registration = nullptr;
  return rc;
}

// Drops the list without ending watches or freeing registrations; until a new registration,
// dispatching answers -1.
void QoUiPyxSystemResetForTest() {
  QoErr err = 0;
  if (g_sockets) QoUtListDelete(g_sockets, err);
  g_sockets = nullptr;
}
