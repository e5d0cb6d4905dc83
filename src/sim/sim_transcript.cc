// Reading back and printing the record of a simulated line.
#include "sim/sim_transcript.h"

#include <cinttypes>
#include <cstdio>

namespace vortane {
namespace {

// Joins the bytes of one direction in event order. Events of other kinds in between leave no gap,
// so text sent in pieces reads as one string.
std::string Bytes(const std::deque<SimEvent>& events, SimEvent::Kind kind) {
  std::string out;
  for (const SimEvent& e : events) {
    if (e.kind == kind) out.push_back(static_cast<char>(e.byte));
  }
  return out;
}

// Seconds are right-aligned in seven columns and milliseconds padded with zeros, so 1250 prints as
// 1.250 and 5 as 0.005.
std::string TimeColumn(int64_t ms) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%7" PRId64 ".%03" PRId64 "  ", ms / 1000, ms % 1000);
  return buf;
}

bool IsByte(SimEvent::Kind kind) { return kind == SimEvent::Kind::kSent || kind == SimEvent::Kind::kReceived; }

}  // namespace

std::string EscapeBytes(std::string_view text) {
  std::string out;
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '"': out += "\\\""; break;
      // Escaping the backslash itself keeps a real CR, shown as \r, apart from a backslash
      // followed by the letter r, shown as \\r.
      case '\\': out += "\\\\"; break;
      default:
        // Tested on the unsigned value, because a plain char may be negative from 0x80 up; 0xFF
        // then prints as \xFF.
        if (u < 0x20 || u >= 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02X", u);
          out += buf;
        } else {
          out.push_back(c);
        }
    }
  }
  return out;
}

std::string SimTranscript::SentText() const { return Bytes(events_, SimEvent::Kind::kSent); }
std::string SimTranscript::ReceivedText() const { return Bytes(events_, SimEvent::Kind::kReceived); }

int64_t SimTranscript::SentAt(std::string_view text, int nth) const {
  return FindTime(SimEvent::Kind::kSent, text, nth);
}
int64_t SimTranscript::ReceivedAt(std::string_view text, int nth) const {
  return FindTime(SimEvent::Kind::kReceived, text, nth);
}

// Searches the joined bytes of one direction, so a match may span several moments; the answer is
// the time of its last byte. `nth` counts from 0, and -1 means no such match, an empty text or a
// negative `nth`.
int64_t SimTranscript::FindTime(SimEvent::Kind kind, std::string_view text, int nth) const {
  if (text.empty() || nth < 0) return -1;
  std::string bytes;
  std::vector<int64_t> times;
  for (const SimEvent& e : events_) {
    if (e.kind != kind) continue;
    bytes.push_back(static_cast<char>(e.byte));
    // Kept in step with `bytes`: the same index gives a byte and its time.
    times.push_back(e.ms);
  }
  size_t pos = bytes.find(text);
  // Moving on by one byte lets matches overlap: "aa" is found twice in "aaa", at 0 and 1.
  for (int i = 0; i < nth && pos != std::string::npos; ++i) pos = bytes.find(text, pos + 1);
  if (pos == std::string::npos) return -1;
  return times[pos + text.size() - 1];
}

std::vector<int64_t> SimTranscript::Switches(SimEvent::Kind kind, bool on) const {
  std::vector<int64_t> out;
  for (const SimEvent& e : events_) {
    if (e.kind == kind && e.on == on) out.push_back(e.ms);
  }
  return out;
}

std::string SimTranscript::Dump() const {
  std::string out;
  size_t i = 0;
  while (i < events_.size()) {
    const SimEvent& e = events_[i];
    out += TimeColumn(e.ms);
    if (IsByte(e.kind)) {
      std::string run;
      size_t j = i;
      // A run takes neighbouring bytes of one direction and one millisecond. The event at `i`
      // always matches itself, so `j` ends past `i` and the outer loop moves on.
      while (j < events_.size() && events_[j].kind == e.kind && events_[j].ms == e.ms) {
        run.push_back(static_cast<char>(events_[j].byte));
        ++j;
        // The LF stays in the run but closes it, so "a\nb" sent at one moment prints as two
        // entries, "a\n" and "b".
        if (run.back() == '\n') break;
      }
      out += e.kind == SimEvent::Kind::kSent ? "sent \"" : "recv \"";
      out += EscapeBytes(run);
      out += "\"\n";
      i = j;
      continue;
    }
    switch (e.kind) {
      case SimEvent::Kind::kDtr: out += e.on ? "DTR on" : "DTR off"; break;
      case SimEvent::Kind::kCarrier: out += e.on ? "carrier on" : "carrier off"; break;
      default: break;
    }
    if (!e.note.empty()) {
      // A note event is its text alone; on a switch the note is the reason, as in "carrier off
      // (DTR drop)".
      if (e.kind != SimEvent::Kind::kNote) out += " (";
      out += e.note;
      if (e.kind != SimEvent::Kind::kNote) out += ")";
    }
    out += "\n";
    ++i;
  }
  return out;
}

}  // namespace vortane
