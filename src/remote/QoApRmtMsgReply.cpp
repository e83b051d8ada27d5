// Acknowledgements, replies and asynchronous packets.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "remote/QoApRmtMsg.h"
#include "remote/QoUtRmtMsg.h"

namespace {

// The word (at most 31 characters), a blank, the length and the line feed of a count, cut
// at 40 bytes and filled to them with blanks. Written by hand: a report sends one for every
// line, and printf's cost would be most of the sending.
void Header40(char* h, const char* word, size_t length, bool lineFeed) {
  char buf[64];
  size_t n = 0;
  for (; word && n < 31 && word[n]; ++n) buf[n] = word[n];
  buf[n++] = ' ';
  char digits[24];
  int d = 0;
  do {
    digits[d++] = static_cast<char>('0' + length % 10);
    length /= 10;
  } while (length);
  while (d) buf[n++] = digits[--d];
  if (lineFeed) buf[n++] = '\n';
  const size_t keep = std::min<size_t>(n, QO_RMT_REPLY_HEADER);
  std::memcpy(h, buf, keep);
  std::memset(h + keep, ' ', QO_RMT_REPLY_HEADER - keep);
  h[QO_RMT_REPLY_HEADER] = 0;
}

bool Put(QoTRmtConnection* c, const char* bytes, size_t length) {
  QoErr e = 0;
  QoApRmtMsgWrite(c, bytes, static_cast<long>(length), e);
  return !e && c->active;
}

void Packet(QoTRmtConnection* c, const char* name, const char* id, const char* data,
            size_t length) {
  QoTRmtAsyncMsg a{
      static_cast<int32_t>(std::strlen(name)), name, id, static_cast<int32_t>(length), data, c};
  QoApRmtMsgSendAsync(&a, 1, 1);
}

// A reply's lines read one at a time, framed as a list's: each its header and its text (or
// its packet, on an asynchronous connection), a piece of about 256 KiB at a time. The count
// went before them.
class FramedLines {
 public:
  FramedLines(QoTRmtConnection* c, const QoTRmtMsg* m, QoTRmtReplyLines* lines)
      : conn_(c->number),
        async_(c->async != 0),
        cmd_(m->command ? m->command : ""),
        id_(m->identifier ? m->identifier : ""),
        lines_(lines),
        count_(lines->Count()) {}
  // 1 while lines follow, 0 after the last, -1 when one could not be read back
  int operator()(std::string& out) {
    constexpr size_t kPiece = 256u << 10;
    const size_t until = out.size() + kPiece;
    while (out.size() < until && index_ < count_) {
      if (!lines_->Next(line_)) {
        // the count is sent: lines missing after it would be taken for other replies
        QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                       "Connection %d: %s: reply line %d of %d could not be read back from its "
                       "spool file; the connection is closed",
                       conn_, cmd_.c_str(), index_ + 1, count_);
        return -1;
      }
      ++index_;
      if (async_) {
        char h[QO_RMT_ASYNC_HEADER + 1];
        const auto len = static_cast<int32_t>(std::min<size_t>(line_.size(), QO_RMT_ASYNC_MAX));
        QoApRmtMsgFormatAsyncHeader(h, cmd_.c_str(), id_.c_str(), count_, index_, len);
        out.append(h, QO_RMT_ASYNC_HEADER);
        out.append(line_.data(), static_cast<size_t>(len));
      } else {
        char h[QO_RMT_REPLY_HEADER + 1];
        Header40(h, cmd_.c_str(), line_.size(), false);
        out.append(h, QO_RMT_REPLY_HEADER);
        out += line_;
      }
    }
    return index_ < count_ ? 1 : 0;
  }

 private:
  int32_t conn_;
  bool async_;
  std::string cmd_, id_, line_;
  std::unique_ptr<QoTRmtReplyLines> lines_;
  int32_t count_, index_ = 0;
};

}  // namespace

void QoApRmtMsgFormatAsyncHeader(char* h, const char* name, const char* id, int32_t count,
                                 int32_t number, int32_t length) {
  // Longer names and identifiers are cut to their fields: the header is 42 bytes always.
  const size_t nameLen = std::min<size_t>(std::strlen(name ? name : ""), 15);
  char buf[64];
  std::snprintf(buf, sizeof buf, "QRV4210%02d%-15.15s%-6.6s%04d%04d%04d", static_cast<int>(nameLen),
                name ? name : "", id ? id : "", std::clamp(count, 0, 9999),
                std::clamp(number, 0, 9999), std::clamp(length, 0, 9999));
  std::memcpy(h, buf, QO_RMT_ASYNC_HEADER);
}

int32_t QoApRmtMsgSendAsync(const QoTRmtAsyncMsg* req, int32_t count, int32_t number) {
  char header[QO_RMT_ASYNC_HEADER + 1];
  // NOLINTNEXTLINE(bugprone-not-null-terminated-result): the header's first field
  std::memcpy(header, "QRV4210", 7);
  QoTRmtConnection* c = req->conn;
  if (!c || !c->active) return 0;
  if (!c->async) {
    QoUtMsgPost(QO_MSG_ERROR, 1, 0, -1, __FILE__, __LINE__, "Connection %d: Async not allowed",
                c->number);
    return -1;
  }
  if (req->dataLength > QO_RMT_ASYNC_MAX) {
    QoUtMsgPost(QO_MSG_ERROR, 1, 0, -1, __FILE__, __LINE__,
                "Async data length %d exceeds maximum %d", req->dataLength, QO_RMT_ASYNC_MAX);
    return -1;
  }
  QoApRmtMsgFormatAsyncHeader(header, req->name, req->identifier, count, number, req->dataLength);
  QoErr e = 0;
  QoApRmtMsgWrite(c, header, QO_RMT_ASYNC_HEADER, e);
  if (!e && req->dataLength > 0) QoApRmtMsgWrite(c, req->data, req->dataLength, e);
  return e ? -1 : 0;
}

void QoApRmtMsgSendAck(QoTRmtConnection* c, const QoTRmtMsg* m, char*) {
  if (!c->active || !c->acknowledge) return;
  const bool ok = m->status == QO_RMT_OK;
  const char* word = ok ? c->ackString : c->nackString;
  const int32_t len = ok ? c->ackLength : c->nackLength;
  if (!c->async) {
    Put(c, word, static_cast<size_t>(len));
    return;
  }
  const char* cmd = m->command ? m->command : "";
  Packet(c, word, m->identifier, cmd, std::strlen(cmd));
}

void QoApRmtMsgSendReply(QoTRmtConnection* c, QoTRmtMsg* m) {
  QoErr e;
  const char* cmd = m->command ? m->command : "";
  if (m->reply) {
    if (c->active) {
      const size_t len = std::strlen(m->reply);
      if (c->async) {
        QoTRmtAsyncMsg a{static_cast<int32_t>(std::strlen(cmd)),
                         cmd,
                         m->identifier,
                         static_cast<int32_t>(len),
                         m->reply,
                         c};
        // a text over one packet goes as a series, as IPCAsyncWrite sends it
        if (len > QO_RMT_ASYNC_MAX)
          QoApRmtMsgAsyncWrite(nullptr, 0, reinterpret_cast<QoWord>(&a), e);
        else
          QoApRmtMsgSendAsync(&a, 1, 1);
      } else {
        char h[QO_RMT_REPLY_HEADER + 1];
        Header40(h, cmd, len, false);
        if (Put(c, h, QO_RMT_REPLY_HEADER)) Put(c, m->reply, len);
      }
    }
    QoMMemFree(m->reply, e);
    m->reply = nullptr;
  } else if (m->replies && c->active) {
    const int32_t n = QoUtListNumEntries(m->replies, e);
    if (!c->async) {
      char count[32];
      int cl = std::snprintf(count, sizeof count, "%d\n", n);
      char h[QO_RMT_REPLY_HEADER + 1];
      Header40(h, cmd, static_cast<size_t>(cl), true);
      bool ok = Put(c, h, QO_RMT_REPLY_HEADER) && Put(c, count, static_cast<size_t>(cl));
      for (int32_t i = 1; ok && i <= n; ++i) {
        const char* t = static_cast<const char*>(QoUtListGetNthEntry(i, m->replies, e));
        const size_t len = t ? std::strlen(t) : 0;
        Header40(h, cmd, len, false);
        ok = Put(c, h, QO_RMT_REPLY_HEADER) && (len == 0 || Put(c, t, len));
      }
    } else {
      for (int32_t i = 1; i <= n && c->active; ++i) {
        const char* t = static_cast<const char*>(QoUtListGetNthEntry(i, m->replies, e));
        const size_t len = t ? std::strlen(t) : 0;
        QoTRmtAsyncMsg a{static_cast<int32_t>(std::strlen(cmd)),
                         cmd,
                         m->identifier,
                         static_cast<int32_t>(std::min<size_t>(len, QO_RMT_ASYNC_MAX)),
                         t ? t : "",
                         c};
        QoApRmtMsgSendAsync(&a, n, i);
      }
    }
  } else if (m->replyLines && c->active) {
    QoTRmtReplyLines& lines = *m->replyLines;
    int32_t n = lines.Count();
    if (!c->async) {
      char count[32];
      const int cl = std::snprintf(count, sizeof count, "%d\n", n);
      char h[QO_RMT_REPLY_HEADER + 1];
      Header40(h, cmd, static_cast<size_t>(cl), true);
      if (!(Put(c, h, QO_RMT_REPLY_HEADER) && Put(c, count, static_cast<size_t>(cl)))) n = 0;
    }
    const bool socket = c->type == QO_RMT_TYPE_TCP || c->type == QO_RMT_TYPE_UNIX;
    if (n > 0 && socket && !c->verbose) {
      // made as the peer takes them: a long report is never held whole here
      auto framed = std::make_shared<FramedLines>(c, m, m->replyLines);
      m->replyLines = nullptr;  // the framer's now
      QoApRmtMsgWriteFrom(c, [framed](std::string& out) { return (*framed)(out); });
    } else {
      // a command file's output, or a logged connection: each header and line written as
      // it comes, as a list's
      std::string t;
      for (int32_t i = 1; i <= n && c->active && lines.Next(t); ++i) {
        if (c->async) {
          QoTRmtAsyncMsg a{static_cast<int32_t>(std::strlen(cmd)),
                           cmd,
                           m->identifier,
                           static_cast<int32_t>(std::min<size_t>(t.size(), QO_RMT_ASYNC_MAX)),
                           t.c_str(),
                           c};
          QoApRmtMsgSendAsync(&a, n, i);
        } else {
          char h[QO_RMT_REPLY_HEADER + 1];
          Header40(h, cmd, t.size(), false);
          if (!(Put(c, h, QO_RMT_REPLY_HEADER) && (t.empty() || Put(c, t.data(), t.size())))) break;
        }
      }
    }
  }
  // both are freed, whichever was sent
  if (m->replies) QoUtListDestroy(m->replies, e);
  m->replies = nullptr;
  delete m->replyLines;
  m->replyLines = nullptr;
}

QoWord QoApRmtMsgAsyncWrite(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<const QoTRmtAsyncMsg*>(arg);
  if (!req || !req->conn || !req->conn->active) return data;
  QoTRmtConnection* c = req->conn;
  if (!c->async) {
    err = -1;
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "Connection %d: Async not allowed", c->number);
    return data;
  }
  const int32_t len = std::max(req->dataLength, 0);
  const int32_t count = len / QO_RMT_BUFFER + 1;
  for (int32_t i = 1; i <= count && c->active; ++i) {
    const int32_t at = (i - 1) * QO_RMT_BUFFER;
    QoTRmtAsyncMsg piece = *req;
    piece.data = req->data ? req->data + at : "";
    piece.dataLength = std::min(QO_RMT_BUFFER, len - at);
    QoApRmtMsgSendAsync(&piece, count, i);
  }
  return data;
}
