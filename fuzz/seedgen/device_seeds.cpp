// Writes the seeds of the device targets (fuzz_card_hid, fuzz_card_serial, fuzz_jamma_lines,
// fuzz_projector_replies): what each device says in a whole exchange, framed the way its target
// reads the input. Run by hand when a target's input layout changes:
//   device_seeds fuzz/corpus
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cabinet/jamma.h"
#include "card_sim.h"

namespace {

using Bytes = std::string;

std::string gOut;

bool Write(const std::string& target, const std::string& name, const Bytes& bytes) {
  std::string dir = gOut + "/" + target;
  mkdir(dir.c_str(), 0755);
  FILE* f = fopen((dir + "/" + name).c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

// ---- Card tracks: the simulated reader's ---------------------------------------------------------

const std::string kPlayer = CardSimNumber("123456789001002003");
const std::string kOperator = CardSimNumber("000000042000000001");

// ---- The HID reader: lines in 8-byte reports ------------------------------------------------------
// A report: a byte whose low bit has the target parse what came so far, the count of data bytes
// (at most 6), the data. A track line is "!T " (track 1) or "&T " (track 2), the track without
// its start sentinel, CR LF.

Bytes HidReports(const std::string& lines) {
  Bytes out;
  for (size_t at = 0; at < lines.size(); at += 6) {
    size_t n = lines.size() - at < 6 ? lines.size() - at : 6;
    Bytes report(8, '\0');
    report[0] = char(at + n == lines.size() ? 1 : 0);
    report[1] = char(n);
    report.replace(2, n, lines, at, n);
    out += report;
  }
  return out;
}

std::string HidTrack(int track, const std::string& t) {
  return std::string(track == 1 ? "!T " : "&T ") + t.substr(1) + "\r\n";
}

void HidSeeds() {
  const std::string swipe = "#\r\n" + HidTrack(1, CardSimTrack1(':', "DOE/JOHN Q", kPlayer)) +
                            HidTrack(2, CardSimTrack2(':', kPlayer)) + std::string(1, '\0') + "\r\n";
  Write("card_hid", "swipe", HidReports(swipe));
  Write("card_hid", "operator", HidReports("#\r\n" + HidTrack(2, CardSimTrack2('<', kOperator))));
  // The answer to "ID\r", a third kind of card, and a track that ends in an error letter.
  Write("card_hid", "id_kind3_error",
        HidReports("ID MAGTEK 21040\r\n^\r\n" + HidTrack(1, "%P1995>SMITH/ANN^      E?")));
}

// ---- The serial reader: replies to the length and data queries -----------------------------------
// The acknowledgement, then for a length query three bytes, 0x9F and the length; for a data
// query three bytes, the track and three bytes. Track 1 is asked first, then track 2.

const Bytes kAck = {0x24, 0x00, 0x02, char(0x90), 0x00, char(0xB6)};

Bytes LengthReply(size_t n) { return kAck + Bytes{0, 0, 0, char(0x9F), char(n), 0}; }
Bytes DataReply(const std::string& t) { return kAck + Bytes(3, '\0') + t + Bytes(3, '\0'); }

void SerialSeeds() {
  std::string t1 = CardSimTrack1(':', "DOE/JOHN Q", kPlayer), t2 = CardSimTrack2(':', kPlayer);
  Write("card_serial", "both_tracks",
        LengthReply(t1.size()) + DataReply(t1) + LengthReply(t2.size()) + DataReply(t2));
  Write("card_serial", "track2_only", LengthReply(0) + DataReply("") + LengthReply(t2.size()) + DataReply(t2));
  Write("card_serial", "length_too_long", LengthReply(250) + DataReply(t1));
  Write("card_serial", "raw_track1", t1);
}

// ---- The JAMMA board: its lines ------------------------------------------------------------------
// The first byte chooses the target's modes (trackball, echo, capture, gun reports); then the
// board's lines "\n", a letter, hex pairs, "\r".

Bytes Line(char letter, const std::vector<uint8_t>& m) {
  char text[2 + 2 * JAMMA_LINE_MAX + 2];
  int n = JammaFormatLine(text, letter, m.data(), int(m.size()), "\r");
  return Bytes(text, size_t(n));
}

void JammaSeeds() {
  const Bytes start = Line('v', {0x01, 0x63}) + Line('c', {0x00, 0xC0}) +
                      Line('S', {0x00, 0, 0, 0, 0, 0, 0, 0}) +     // not ready yet
                      Line('S', {0x80, 0, 0, 0, 0, 0, 0, 0}) +     // ready: counters aligned
                      Line('s', {0xFF, 0xFF, 0xFF, 0x00, 0x00});
  // A coin and a start, then a payout of three tickets: taken, counted down, done.
  const Bytes play = Line('S', {0x80, 0, 0, 0x10, 0x10, 0, 0, 0}) + Line('S', {0x80, 0, 0, 0x10, 0x20, 0, 0, 0}) +
                     Line('t', {0x40, 0x00}) + Line('t', {0x00, 0x03}) + Line('t', {0x00, 0x01}) +
                     Line('t', {0x00, 0x00}) + Line('t', {0x88, 0x02});
  Write("jamma_lines", "session", Bytes(1, '\x06') + start + play + "\n*W\r");
  // Gun scan data on both guns: the trigger, a first line and lit, dark and end pairs.
  const Bytes guns = Line('g', {0xF3, 0x00, 0x00, 0x64, 0x01, 0x20, 0x31, 0x22, 0x31, 0x21, 0xB0, 0x00, 0xC0, 0x00}) +
                     Line('D', {0xF0, 0x00, 0x01, 0x10, 0x02, 0x00, 0x32, 0x00, 0xE0, 0x00});
  Write("jamma_lines", "guns", Bytes(1, '\x18') + start + guns);
  // Trackball axes, a restart, and lines the driver drops (odd hex digits, a wrong length, too
  // long, unfinished).
  Write("jamma_lines", "trackball_and_bad_lines",
        Bytes(1, '\x01') + start + Line('S', {0x80, 0x7F, 0x81, 0, 0, 0, 0, 0}) + "\n*R\r" + "\nS80abc\r" +
            Line('v', {0x01}) + "\nt" + Bytes(600, '0') + "\r" + "\ns0102" + Line('c', {0x3C, 0x40}));
}

// ---- The projectors' replies ---------------------------------------------------------------------
// The Epson link reads a reply in 100 polls, each a pending count (its low six bits) and that
// many bytes: a reply is its length, its bytes and 99 empty polls. The target runs the commands
// in their order, each taking the replies its exchange reads.

Bytes Reply(const std::string& text) { return Bytes(1, char(text.size())) + text + Bytes(99, '\0'); }

void ProjectorSeeds() {
  const char* const kSession[] = {
      ":",                                           // probe on opening
      ":",                                           // probe
      ":", ":",                                      // power on, off
      "PWR=01\r:",                                   // power
      "BRIGHT=128\r:", ":",                          // get, set brightness
      "BRIGHT=128\r:", ":", "BRIGHT=130\r:", ":",    // brightness up, down
      "CONTRAST=128\r:", ":",                        // get, set contrast
      "CONTRAST=255\r:", "CONTRAST=0\r:", ":",       // up at the top, down
      "VKEYSTONE=128\r:", ":",                       // get, set keystone
      "VKEYSTONE=128\r:", ":", "VKEYSTONE=127\r:", ":",
      ":", ":", "LUMINANCE=00\r:",                   // lamp normal, low, mode
      "LAMP=1234\r:", "AUTOKEYSTONE=ON\r:", ":", ":",
      ":", "CMODE=06\r:", "ERR=00\r:",
  };
  Bytes session;
  for (const char* r : kSession) session += Reply(r);
  Write("projector_replies", "epson_session", session);
  Write("projector_replies", "epson_errors",
        Reply(":") + Reply(":") + Reply("ERR\r:") + Reply("PWR=00\r:") + Reply("ERR\r:") + Reply("ERR=06\r:"));
  // The Mitsubishi tests read the whole input as one reply.
  Write("projector_replies", "mitsubishi_power", "00vP1\r");
  Write("projector_replies", "mitsubishi_hours", "00vLE01234\r");
  Write("projector_replies", "mitsubishi_refused", "00PP+05:N\r");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: device_seeds CORPUS_FOLDER\n");
    return 2;
  }
  gOut = argv[1];
  HidSeeds();
  SerialSeeds();
  JammaSeeds();
  ProjectorSeeds();
  return 0;
}
