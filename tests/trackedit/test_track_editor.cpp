// The track editor's controller without a display: tables of event
// sequences (keys, mouse, the player's moves, files changed on disk) and
// the state they must leave (cursor, selection's effect on the keys,
// messages, questions, files), over a small set of tracks named as the
// show's are, in a temporary data folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "keys_text.h"
#include "sync/data.h"
#include "trackedit/track_editor.h"

namespace fs = std::filesystem;

namespace {

// In display order (groups by name, "" first; tracks by name).
const std::vector<std::pair<const char*, const char*>> kTracks = {
    {"3dscale", "0 1 h"},  // one key: its value holds everywhere
    {"strobo", "1024 0 h"},       {"Camera:fov", "0 60 l, 64 80 h"},
    {"Camera:offset.x", "0 1 h"}, {"Camera:offset.y", "0 2 h"},
    {"Camera:offset.z", "0 3 h"}, {"Camera:roll", "0 0 h, 1024 1 h"},
    {"Camera:tgt.x", "0 4 h"},    {"bride:hand_left1_y", "1024 5 h"},
};

constexpr double kRowsPerSecond = 175.0 / 60.0 * 8.0;

// A player that stands or plays where the test puts it.
struct FakePlayer {
  double row = 0;
  bool paused = true;
  double lastSeek = -1;
  int asked = 0;      // calls for its row
  bool half = false;  // asked to play at half the music's rate
};

class Bench {
 public:
  // `prepare` may put something at the recovery file's place first;
  // `readOnly` makes the places the editor's to read only.
  // `rowsPerSecond` and `downbeat`: the music's tempo and its row 0.
  explicit Bench(const char* recovery,
                 const std::function<void(const std::string&)>& prepare = nullptr,
                 const char* readOnly = "", double rowsPerSecond = kRowsPerSecond,
                 double downbeat = 0.0) {
    char folder[] = "/tmp/test_track_editor.XXXXXX";
    root = mkdtemp(folder);
    fs::create_directories(root + "/data");
    places = {root + "/data/sync", root + "/saved", root + "/data/.recovery", readOnly};
    if (recovery) std::ofstream(places.recoveryPath, std::ios::binary) << recovery;
    if (prepare) prepare(places.recoveryPath);
    for (const auto& [name, start] : kTracks) {
      int index = sync_create_track(&data, name);
      TrackEditKeys k = keys(start);
      sync_track* t = data.tracks[index];
      t->keys = (sync_key*)malloc(sizeof(sync_key) * (k.size() + 1));
      std::copy(k.begin(), k.end(), t->keys);
      t->key_count = (int32_t)k.size();
      // Its file, as the data folder holds it.
      EXPECT_EQ("", trackedit_save({places.dataPrefix, "", "", ""}, name, k));
    }
    editor = std::make_unique<TrackEditor>(
        std::vector<sync_track*>(data.tracks, data.tracks + data.track_count), places,
        TrackEditorPlayer{[this] { return ++player.asked, player.row; },
                          [this](double row) { player.row = player.lastSeek = row; },
                          [this] { return player.paused; }, rowsPerSecond,
                          [this](bool on) { player.half = on; }, downbeat});
    editor->setSections({{"intro", 0, 512}, {"drop1", 1024, 1024}});
    editor->start();
  }
  ~Bench() {
    editor.reset();
    sync_data_deinit(&data);
    fs::remove_all(root);
  }

  // Runs the events, one token each (see the table's head).
  void run(const std::string& events) {
    std::istringstream in(events);
    std::string token;
    while (in >> token) step(token);
  }

  std::string field(const std::string& name) {
    TrackEditor& e = *editor;
    if (name == "row") return std::to_string(e.row());
    if (name == "track") {
      int t = e.trackAt(e.column());
      return t >= 0 ? e.names()[t] : "[" + e.groupAt(e.column()) + "]";
    }
    if (name == "message") return e.message();
    if (name == "entry") return e.entry();
    if (name == "unsaved") return std::to_string(e.edit().changedCount());
    if (name == "question") return e.question() ? e.question()->text : "";
    if (name == "seek") return std::to_string((long long)player.lastSeek);
    if (name == "quit") return quit;
    if (name == "columns") return std::to_string(e.columns().size());
    if (name == "notices") {
      std::string all;
      for (const std::string& n : e.notices()) all += n + "\n";
      return all;
    }
    if (name == "loop") return std::to_string(e.loopFirst()) + "-" + std::to_string(e.loopLast());
    if (name == "status") return e.cursorText();
    if (name == "note") return e.status();  // for the player's status line
    if (name == "half") return player.half ? "yes" : "no";
    if (name == "files") {
      std::vector<std::string> names;
      for (const auto& entry : fs::directory_iterator(root + "/data"))  // the editor's own
        if (entry.path().filename().string()[0] == '.')
          names.push_back(entry.path().filename().string());
      std::sort(names.begin(), names.end());
      std::string all;
      for (const std::string& n : names) all += n + " ";
      return all;
    }
    size_t colon = name.find(':');
    std::string kind = name.substr(0, colon), rest = name.substr(colon + 1);
    if (kind == "keys") return text(e.edit().keys(track(rest)));
    if (kind == "saved") {  // the track's file on disk
      TrackEditKeys onDisk;
      std::string fault = trackedit_load(places, rest, &onDisk);
      return fault.empty() ? text(onDisk) : fault;
    }
    if (kind == "cell") {  // cell:NAME@ROW
      size_t at = rest.rfind('@');
      TrackEditorCell c = e.cell(track(rest.substr(0, at)), std::stoi(rest.substr(at + 1)));
      return c.text + (c.key ? std::string(1, c.kind) : "");
    }
    return "no such field " + name;
  }

  std::string root;
  TrackEditPlaces places;
  FakePlayer player;
  std::unique_ptr<TrackEditor> editor;

 private:
  int track(const std::string& name) {
    const auto& names = editor->names();
    return (int)(std::find(names.begin(), names.end(), name) - names.begin());
  }
  int columnOf(const std::string& name) {
    for (int c = 0; c < (int)editor->columns().size(); ++c)
      if (editor->trackAt(c) >= 0 ? editor->names()[editor->trackAt(c)] == name
                                  : "[" + editor->groupAt(c) + "]" == name)
        return c;
    return -1;
  }

  void step(const std::string& token) {
    using K = TrackEditorKey;
    size_t at = token.find('@');
    std::string verb = token.substr(0, at),
                arg = at == std::string::npos ? "" : token.substr(at + 1);
    static const std::vector<std::pair<std::string, K::Code>> named = {
        {"Up", K::Up},       {"Down", K::Down},     {"Left", K::Left},    {"Right", K::Right},
        {"PgUp", K::PageUp}, {"PgDn", K::PageDown}, {"Home", K::Home},    {"Enter", K::Enter},
        {"Esc", K::Escape},  {"Tab", K::Tab},       {"BS", K::Backspace}, {"Del", K::Delete}};
    // Modifiers: S- shift, C- ctrl, A- alt, in that order.
    K k;
    std::string name = verb;
    while (name.size() > 2 && name[1] == '-' &&
           (name[0] == 'S' || name[0] == 'C' || name[0] == 'A')) {
      (name[0] == 'S' ? k.shift : name[0] == 'C' ? k.ctrl : k.alt) = true;
      name = name.substr(2);
    }
    for (const auto& [n, code] : named)
      if (name == n) {
        k.code = code;
        editor->key(k);
        return;
      }
    if (name.size() == 1) {  // a character
      k.code = K::Char;
      k.text = name[0];
      editor->key(k);
    } else if (name == "type") {  // type@TEXT: each character
      for (char c : arg) editor->key(K::typed(c));
    } else if (name == "play") {  // the player plays at ROW; a frame
      player.paused = false;
      player.row = std::stod(arg);
      editor->frame(clock += 0.02);
    } else if (name == "pause") {  // the player stops at ROW; no frame yet
      player.paused = true;
      player.row = std::stod(arg);
    } else if (name == "frame") {
      editor->frame(clock += std::stod(arg.empty() ? "0.02" : arg));
    } else if (name == "click") {  // click@NAME,ROW
      size_t comma = arg.rfind(',');
      editor->clickCell(columnOf(arg.substr(0, comma)), std::stoi(arg.substr(comma + 1)), k.shift);
    } else if (name == "heading") {
      editor->clickHeading(columnOf(arg));
    } else if (name == "drag") {
      editor->drag(std::stoi(arg), k.shift);
    } else if (name == "release") {
      editor->release();
    } else if (name == "wheel") {
      editor->wheel(std::stoi(arg), k.shift);
    } else if (name == "answer") {
      editor->answer(arg[0]);
    } else if (name == "quit") {
      quit = editor->mayQuit() ? "yes" : "no";
    } else if (name == "changed") {  // changed@NAME=KEYS with _ for spaces
      size_t eq = arg.find('=');
      std::string k2 = arg.substr(eq + 1);
      std::replace(k2.begin(), k2.end(), '_', ' ');
      TrackEditKeys now = keys(k2);
      ASSERT_EQ("", trackedit_save({places.dataPrefix, "", "", ""}, arg.substr(0, eq), now));
      editor->trackFileChanged(arg.substr(0, eq), now);
    } else {
      FAIL() << "no such event " << token;
    }
  }

  sync_data data{nullptr, 0};
  double clock = 100.0;
  std::string quit;
};

struct ControllerCase {
  const char* what;
  const char* recovery;  // the recovery file an earlier session left, or null
  const char* events;
  // "FIELD=VALUE" lines; "~FIELD=VALUE": the field need only contain it.
  std::vector<std::string> expect;
};

void PrintTo(const ControllerCase& c, std::ostream* os) { *os << c.what; }

// Events: key names (Up Down Left Right PgUp PgDn Home Enter Esc Tab BS Del,
// a single character) with S- C- A- for Shift, Ctrl, Alt; type@TEXT;
// play@ROW (playing there, a frame), pause@ROW (stopped there, no frame),
// frame@SECONDS; click@TRACK,ROW, heading@TRACK, drag@DY, release,
// wheel@NOTCHES; answer@KEY; quit; changed@TRACK=KEYS.
std::vector<ControllerCase> cases() {
  return {
      // ---- the selection covers only the tracks on screen ----
      {"a filter keeps its hidden tracks out of a selection's delete",
       nullptr,
       "Tab C-f type@.x Enter S-Right Del C-s",
       {"track=Camera:tgt.x",
        "keys:Camera:offset.x=", "keys:Camera:tgt.x=", "keys:Camera:offset.y=0 2 h",
        "keys:Camera:offset.z=0 3 h", "keys:Camera:roll=0 0 h, 1024 1 h",
        "saved:Camera:offset.y=0 2 h", "saved:Camera:offset.x=", "message=saved 2 tracks"}},
      {"a folded group between the selection's ends keeps its keys",
       nullptr,
       "Tab Right Right g Left pause@1024 S-Right S-Right Del",
       {"keys:strobo=", "keys:bride:hand_left1_y=", "keys:Camera:roll=0 0 h, 1024 1 h",
        "unsaved=2"}},
      {"copy and paste under a filter go to the tracks on screen only",
       nullptr,
       "Tab C-f type@.x Enter S-Right C-c Left Down C-v",
       {"keys:Camera:offset.x=0 1 h, 1 1 h", "keys:Camera:tgt.x=0 4 h, 1 4 h",
        "keys:Camera:offset.y=0 2 h"}},
      {"moving and scaling under a filter leave hidden tracks alone",
       nullptr,
       "Tab C-f type@.x Enter S-Right type@2 * A-Down",
       {"keys:Camera:offset.x=1 2 h", "keys:Camera:tgt.x=1 8 h", "keys:Camera:offset.y=0 2 h"}},

      // ---- the cursor's row follows the player ----
      {"the recovery question and the cursor stand on the start row",
       "track strobo\n0 1 hold\n",
       "pause@1024 frame",
       {"row=1024", "~question=Unsaved edits of 1 track"}},
      {"after restoring, Down goes to the row after the start row",
       "track strobo\n0 1 hold\n",
       "pause@1024 frame answer@r Right Down",
       {"row=1025", "seek=1025", "keys:strobo=0 1 h", "unsaved=1"}},
      {"a value typed after a pause lands on the row where the music stopped",
       nullptr,
       "Tab play@1704.2 pause@1714.41 type@7 Enter",
       {"row=1714", "keys:3dscale=0 1 h, 1714 7 h"}},
      {"Down after a pause goes on from where the music stopped",
       nullptr,
       "Tab play@1704.2 pause@1714.41 Down",
       {"row=1715", "seek=1715"}},
      {"the player's own seek moves the cursor", nullptr, "Tab pause@512 frame", {"row=512"}},

      // ---- the cursor keeps its track, messages, cells, saving, dragging ----
      {"clearing a filter leaves the cursor on its track",
       nullptr,
       "Tab C-f type@fov Enter C-f BS BS BS Enter",
       {"track=Camera:fov", "columns=9"}},
      {"a redo that works clears 'nothing to undo'",
       nullptr,
       "Tab type@5 Enter C-z C-z C-y",
       {"message=", "keys:3dscale=0 5 h"}},
      {"nothing to undo is said", nullptr, "Tab C-z", {"message=nothing to undo"}},
      {"a track with one key shows its value on every later row",
       nullptr,
       "",
       {"cell:3dscale@500=1.000", "cell:3dscale@0=1.000-",
        "cell:strobo@3=", "cell:Camera:fov@32=70.000", "cell:Camera:fov@900=80.000"}},
      {"more decimals on demand, and every digit of the cursor's key",
       nullptr,
       "Tab type@1.02 Enter d",
       {"cell:3dscale@0=1.020000-", "~status=key 1.01999998, hold"}},
      {"Ctrl+S saves while the filter is typed",
       nullptr,
       "Tab type@3 Enter C-f type@fo C-s",
       {"message=saved 1 track", "saved:3dscale=0 3 h"}},
      {"a drag moves by the track's range, not a fixed step",
       nullptr,
       "Tab click@Camera:fov,0 drag@-50 drag@-100 release",
       {"keys:Camera:fov=0 70 l, 64 80 h"}},
      {"a drag is one undo step",
       nullptr,
       "Tab click@Camera:fov,0 drag@-50 drag@-100 release C-z",
       {"keys:Camera:fov=0 60 l, 64 80 h"}},
      {"Shift drags ten times as far",
       nullptr,
       "Tab click@Camera:fov,0 S-drag@10 release",
       {"keys:Camera:fov=0 50 l, 64 80 h"}},

      // ---- tracker operations ----
      {"a typed row to jump to",
       nullptr,
       "Tab type@1030 j",
       {"row=1030", "seek=1030", "~status=row 1030 (drop1)"}},
      {"a typed time to jump to", nullptr, "Tab type@3 t", {"row=70"}},
      {"no jump past the last row",
       nullptr,
       "Tab type@99999999999 j",
       {"row=0", "~message=refused"}},
      {"next and previous key of the cursor's track",
       nullptr,
       "Tab click@Camera:roll,5 C-Down",
       {"row=1024", "track=Camera:roll"}},
      {"no key before the first",
       nullptr,
       "Tab click@Camera:roll,1024 C-Down C-Up C-Up",
       {"row=0", "message=no key above"}},
      {"bookmarks set, jumped to and removed",
       nullptr,
       "Tab b type@40 j b type@80 j b b Home C-PgDn C-PgDn",
       {"row=40", "message=no bookmark below"}},
      {"the wheel moves a beat, with Shift a row", nullptr, "Tab wheel@2 S-wheel@-1", {"row=15"}},
      {"a loop sends the player back to its first row",
       nullptr,
       "Tab type@32 j S-PgDn l play@40 play@65.2",
       {"loop=32-64", "seek=32"}},
      {"no loop without a selection", nullptr, "Tab l", {"loop=0--1", "~message=select the rows"}},
      {"h asks the player for half speed, and the status line says so",
       nullptr,
       "Tab h",
       {"half=yes", "note=half speed"}},
      {"h again: normal speed", nullptr, "Tab h h", {"half=no", "note="}},
      {"half speed beside unsaved edits",
       nullptr,
       "Tab h type@5 Enter",
       {"half=yes", "note=half speed, 1 track unsaved"}},
      {"h with the editor hidden is the player's key", nullptr, "h", {"half=no", "note="}},
      {"a typed number stays typed through h", nullptr, "Tab type@5 h", {"half=yes", "entry=5"}},
      {"at half speed the loop still sends the player back, and pausing keeps half speed",
       nullptr,
       "Tab type@32 j S-PgDn l h play@40 play@65.2 pause@33 frame",
       {"loop=32-64", "seek=32", "half=yes", "row=33"}},
      {"interpolate between the selection's ends",
       nullptr,
       "Tab click@Camera:fov,16 S-click@Camera:fov,48 I",
       {"keys:Camera:fov=0 60 l, 16 65 l, 48 75 l, 64 80 h"}},
      {"add an offset to the selection's values",
       nullptr,
       "Tab Right Right S-Right S-Right type@-0.5 a",
       {"keys:Camera:fov=0 59.5 l, 64 80 h", "keys:Camera:offset.x=0 0.5 h"}},

      // ---- files changed on disk, quitting, keys when hidden ----
      {"a file changed on disk is taken when nothing of it is unsaved",
       nullptr,
       "changed@strobo=0_0_h,40_1_h",
       {"keys:strobo=0 0 h, 40 1 h", "unsaved=0", "question="}},
      {"a file changed under unsaved edits asks; keeping them keeps them",
       nullptr,
       "Tab Right type@1 Enter changed@strobo=0_0_h,40_1_h",
       {"keys:strobo=0 1 h, 1024 0 h", "~question=\"strobo\" changed on disk"}},
      {"a file changed under unsaved edits: loading it",
       nullptr,
       "Tab Right type@1 Enter changed@strobo=0_0_h,40_1_h answer@l",
       {"keys:strobo=0 0 h, 40 1 h", "unsaved=0"}},
      {"a file changed under unsaved edits: undo after loading it brings them back",
       nullptr,
       "Tab Right type@1 Enter changed@strobo=0_0_h,40_1_h answer@l C-z",
       {"keys:strobo=0 1 h, 1024 0 h", "unsaved=1"}},
      {"a file changed under unsaved edits: kept, the next save writes them without asking",
       nullptr,
       "Tab Right type@1 Enter changed@strobo=0_0_h,40_1_h answer@k C-s",
       {"saved:strobo=0 1 h, 1024 0 h", "unsaved=0", "question="}},
      {"a second quit goes through, and the recovery file goes",
       nullptr,
       "Tab type@5 Enter frame@5 quit",
       {"quit=no", "files=.recovery "}},
      {"quitting twice with unsaved edits",
       nullptr,
       "Tab type@5 Enter frame@5 quit quit",
       {"quit=yes", "files="}},
      {"keys go to the player while the editor is hidden",
       nullptr,
       "Down type@5 Enter",
       {"row=0", "entry=", "unsaved=0"}},

      // ---- recovery files: damaged, CR LF, unknown names ----
      {"a CR LF recovery file restores its tracks",
       "# x\r\ntrack strobo\r\n0 1 hold\r\ntrack 3dscale\r\n8 2 linear\r\n",
       "answer@r",
       {"keys:strobo=0 1 h", "keys:3dscale=8 2 l", "notices=", "files=.recovery "}},
      {"a damaged recovery file: the good tracks offered, the rest named, the file kept aside",
       "track strobo\n0 1 hold\ntrack Camera:fov\n5 1 hold\n3 1 hold\ntrack Cam:gone\n0 1 hold\n",
       "answer@r type@2 Enter frame@5",
       {"keys:strobo=0 1 h", "keys:Camera:fov=0 60 l, 64 80 h",
        "~notices=recovery skipped Camera:fov: 2: row 3 does not come after row 5\n",
        "~notices=recovery skipped Cam:gone: no such track in this show\n", "~notices=kept as ",
        "files=.recovery .recovery.damaged "}},
      {"a damaged recovery file says so before any key, and an edit does not clear it",
       "track strobo\nnot a key\n",
       "answer@o type@2 Enter",
       {"question=", "keys:3dscale=0 2 h", "~notices=recovery skipped strobo: "}},
      {"a damaged recovery file says so in its question, at once",
       "track strobo\nnot a key\n",
       "",
       {"~question=Nothing in it can be restored", "files=.recovery.damaged "}},
  };
}

class Controller : public testing::TestWithParam<ControllerCase> {};

TEST_P(Controller, LeavesTheExpectedState) {
  const ControllerCase& c = GetParam();
  Bench bench(c.recovery);
  bench.run(c.events);
  for (const std::string& line : c.expect) {
    bool part = line[0] == '~';
    size_t eq = line.find('=');
    std::string field = line.substr(part, eq - part), want = line.substr(eq + 1);
    std::string got = bench.field(field);
    if (part)
      EXPECT_NE(std::string::npos, got.find(want)) << field << ": " << got;
    else
      EXPECT_EQ(want, got) << field;
  }
}

INSTANTIATE_TEST_SUITE_P(TrackEditor, Controller, testing::ValuesIn(cases()));

// A music driver asked for its row before it plays may take that for its
// end: the editor asks first when a frame or a key comes.
TEST(TrackEditorStart, AsksThePlayerNothingBeforeTheFirstFrame) {
  Bench bench("track strobo\n0 1 hold\n");
  EXPECT_EQ(0, bench.player.asked);
  bench.run("frame");
  EXPECT_LT(0, bench.player.asked);
}

// Something at the recovery file's place that cannot be read or kept aside
// is neither written over nor removed, and the status says so.
TEST(TrackEditorRecovery, APlaceThatCannotBeKeptAsideIsLeftAlone) {
  Bench bench(nullptr, [](const std::string& path) { ASSERT_EQ(0, mkfifo(path.c_str(), 0600)); });
  EXPECT_NE(std::string::npos, bench.field("question").find("could not be kept aside"));
  bench.run("answer@o type@5 Enter frame@5");
  EXPECT_NE(std::string::npos, bench.editor->status().find("(recovery file not written)"));
  bench.run("quit quit");
  EXPECT_EQ("yes", bench.field("quit"));
  EXPECT_TRUE(fs::is_fifo(bench.places.recoveryPath));
}

// An installed show is not the editor's to write: edits show, but no
// save, recovery file or text is written, an earlier recovery file is
// neither offered nor removed, and the status says what to do instead.
TEST(TrackEditorReadOnly, EditsShowButNothingIsWritten) {
  Bench bench("track strobo\n0 1 hold\n", nullptr, "not yours: make a copy");
  EXPECT_EQ("", bench.field("question"));
  bench.run("Tab type@5 Enter frame@5 C-s frame@10");
  EXPECT_EQ("1", bench.field("unsaved"));
  EXPECT_EQ("not yours: make a copy", bench.field("message"));
  EXPECT_EQ("1 track unsaved, not yours: make a copy", bench.editor->status());
  EXPECT_EQ("1024 0 h", bench.field("saved:strobo"));
  EXPECT_FALSE(fs::exists(bench.root + "/saved"));
  bench.run("quit quit");
  EXPECT_EQ("yes", bench.field("quit"));
  EXPECT_EQ(".recovery ", bench.field("files"));  // the earlier one, untouched
}

// At another tempo, with row 0 half a second into the music (120 beats a
// minute: 16 rows a second), a typed time is a time in the music: the row
// the music driver gives there, and the seek goes to that row. A time
// before the first downbeat goes to row 0; the cursor and the player never
// go below it.
TEST(TrackEditorTempo, TypedTimesAreTimesInTheMusicAtItsTempo) {
  const struct {
    const char* typed;
    const char* row;  // "" when refused
  } cases[] = {
      {"0.5", "0"},  {"1.5", "16"}, {"3", "40"}, {"2.53125", "32"},
      {"0.25", "0"}, {"0", "0"},    {"-1", ""},  {"99999999999", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Bench bench(nullptr, nullptr, "", 120.0 / 60.0 * 8.0, 0.5);
    bench.run("Tab type@20 j");  // somewhere else first
    bench.run(std::string("type@") + c.typed + " t");
    if (*c.row) {
      EXPECT_EQ(c.row, bench.field("row"));
      EXPECT_EQ(c.row, bench.field("seek"));
    } else {
      EXPECT_EQ("20", bench.field("row"));
      EXPECT_NE(std::string::npos, bench.field("message").find("refused"));
    }
  }
  // Playing before the downbeat (rows below 0), the cursor stands on row 0.
  Bench bench(nullptr, nullptr, "", 120.0 / 60.0 * 8.0, 0.5);
  bench.run("Tab type@20 j play@-7.5");
  EXPECT_EQ("0", bench.field("row"));
  bench.run("Up");
  EXPECT_EQ("0", bench.field("row"));
  EXPECT_EQ("0", bench.field("seek"));
}

// The music's loudness shows against its loudest row.
TEST(TrackEditorMusic, LoudnessAgainstTheLoudestRowAndSectionsByRow) {
  Bench bench(nullptr);
  bench.editor->setLoudness({0.0f, 0.1f, 0.4f, 0.2f});
  EXPECT_FLOAT_EQ(0.25f, bench.editor->loudness(1));
  EXPECT_FLOAT_EQ(1.0f, bench.editor->loudness(2));
  EXPECT_EQ(0.0f, bench.editor->loudness(4));
  EXPECT_EQ(0.0f, bench.editor->loudness(-1));
  bench.editor->setLoudness({0.0f, 0.0f});  // silence: no division by nothing
  EXPECT_EQ(0.0f, bench.editor->loudness(1));
  EXPECT_EQ("intro", bench.editor->sectionAt(511)->name);
  EXPECT_EQ(nullptr, bench.editor->sectionAt(512));
  EXPECT_EQ("drop1", bench.editor->sectionAt(1024)->name);
}

// A recovery file far larger than any session leaves is not read: a
// message says why at once, and it is kept aside unread.
TEST(TrackEditorRecovery, AHugeFileIsRefusedAndKeptAside) {
  std::string big = "track strobo\n";
  std::string line(1 << 20, '#');
  line += "\n";
  while (big.size() <= kTrackEditRecoveryMost) big += line;
  Bench bench(big.c_str());
  EXPECT_NE(std::string::npos, bench.field("question").find("was not read whole"));
  EXPECT_NE(std::string::npos, bench.field("notices").find("a recovery file may hold; not read"));
  EXPECT_EQ(".recovery.damaged ", bench.field("files"));
}

}  // namespace
