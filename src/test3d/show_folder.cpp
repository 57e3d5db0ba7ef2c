// show_folder.cpp - checking a show folder's data/ file by file before the
// show plays from it. See show_folder.h.
#include "test3d/show_folder.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/cli_fail.h"
#include "kestrum1.0/Model.h"
#include "kestrum1.0/ShaderFile.h"
#include "kestrum1.0/TextureImage.h"
#include "platform/input_file.h"
#include "platform/resource_dir.h"
#include "sync/track.h"
#include "sync/track_file.h"
#include "test3d/dude_skeleton.h"
#include "test3d/show_tempo.h"
#include "test3d/test3d.h"
#include "trackedit/track_edit_files.h"

using namespace KestrumSpace;

namespace {

const char* const kPictures[] = {"cakeenvi.png", "ruvo.png",      "dorve.png",
                                 "vornay.png",   "endscreen.png", "fadeout.png"};
const char* const kShaders[] = {"envi.glsl", "spiral.glsl"};
const char* const kModel = "wcake.obj";
const char* const kCameraTracks[] = {
    "Camera:angle",    "Camera:dist", "Camera:fov",   "Camera:offset.x", "Camera:offset.y",
    "Camera:offset.z", "Camera:roll", "Camera:tgt.x", "Camera:tgt.y",    "Camera:tgt.z"};
const char* const kOtherTracks[] = {"3dscale",     "strobo",  "leiska:num",
                                    "leiska:ypos", "fadeout", "dance"};

const char* const kMissing = "missing";

// No content file of the show comes near this; a larger one is no content.
const size_t kMostBytes = 256u << 20;

std::vector<std::string> trackNames() {
  std::vector<std::string> names(std::begin(kCameraTracks), std::end(kCameraTracks));
  for (int who : {DUDE_GROOM, DUDE_BRIDE})
    for (int i = 0; i < DUDE_TRACK_COUNT; ++i) names.push_back(dudeTrackName(who, i));
  names.insert(names.end(), std::begin(SPIRAL_TRACKS), std::end(SPIRAL_TRACKS));
  names.insert(names.end(), std::begin(kOtherTracks), std::end(kOtherTracks));
  return names;
}

bool endsWith(const std::string& text, const char* tail) {
  size_t n = strlen(tail);
  return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

std::string pictureFault(const std::string& bytes) {
  TextureImage image = textureImageDecode(bytes.data(), (int)bytes.size());
  TexturePixelFormat format;
  std::string fault;
  if (image.tooLarge)
    fault = "a picture too large for the show";
  else if (!image.pixels || !textureImageFormat(image.components, &format))
    fault = "not a PNG picture the show can draw";
  textureImageFree(&image);
  return fault;
}

std::string shaderFault(const std::string& bytes) {
  std::string vertex, fragment;
  if (!shaderFileSplit(bytes.data(), (int)bytes.size(), &vertex, &fragment))
    return std::string("not a shader file (no ") + SHADER_FILE_MARKER + " line)";
  return "";
}

std::string trackFault(const std::string& bytes) {
  sync_track fresh = {nullptr, nullptr, 0};
  char fault[SYNC_FAULT_SIZE];
  bool good = sync_check_track_file((const unsigned char*)bytes.data(), bytes.size(), &fresh, fault,
                                    sizeof fault);
  free(fresh.keys);
  return good ? "" : std::string("not a track file (") + fault + ")";
}

// An MP3 stream starts with an ID3 tag or an MPEG audio frame; the decoder
// says the rest when it opens it.
std::string soundFault(const std::string& bytes) {
  const unsigned char* b = (const unsigned char*)bytes.data();
  bool id3 = bytes.size() >= 10 && memcmp(b, "ID3", 3) == 0;
  bool frame = bytes.size() >= 4 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0;
  return id3 || frame ? "" : "not an MP3 sound track";
}

class TriangleCount : public ModelBuilder {
 public:
  long triangles = 0;
  void log(const char*) override {}
  void addMesh(const MeshSource& group) override { triangles += group.triangleCount; }
};

// The model loader stops the program on what it cannot take: it reads the
// model in a child process, so that a bad model becomes one fault among
// the others.
std::string modelFault(const std::string& bytes) {
  fflush(nullptr);
  pid_t child = fork();
  if (child < 0) return "";  // the show's own load will tell
  if (child == 0) {
    // The loader's messages name its own working data, not this file.
    if (!freopen("/dev/null", "w", stderr)) _exit(3);
    TriangleCount count;
    loadModel((const unsigned char*)bytes.data(), (int)bytes.size(), count);
    _exit(count.triangles > 0 ? 0 : 1);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  if (WIFEXITED(status) && WEXITSTATUS(status) == 1) return "a model without triangles";
  return "not a model the show can load";
}

// The section table: sections one after another from row 0, as the
// editor's grid names them.
std::string sectionsFault(const std::string& bytes) {
  TrackEditSections sections;
  std::string fault = trackedit_parse_sections(bytes, &sections);
  if (!fault.empty()) return fault;
  if (sections.empty()) return "no sections";
  int64_t next = 0;
  for (const TrackEditSection& s : sections) {
    if (s.firstRow != next)
      return "section " + s.name + " starts at row " + std::to_string(s.firstRow) + ", not at " +
             std::to_string(next) + " where the one before ends";
    next = (int64_t)s.firstRow + s.rows;
  }
  return "";
}

std::string contentFault(const std::string& name, const std::string& bytes) {
  if (name == SHOW_TEMPO_FILE) {
    KestrumSpace::Tempo tempo = showDefaultTempo();
    return showTempoParse(bytes, &tempo);
  }
  if (name == SHOW_SECTIONS_FILE) return sectionsFault(bytes);
  if (endsWith(name, ".png")) return pictureFault(bytes);
  if (endsWith(name, ".glsl")) return shaderFault(bytes);
  if (endsWith(name, ".track")) return trackFault(bytes);
  if (endsWith(name, ".mp3")) return soundFault(bytes);
  return modelFault(bytes);
}

// The content file's bytes, or why it cannot be taken.
std::string readContent(const std::string& path, std::string* bytes) {
  struct stat status;
  int fd = input_open_regular(path, &status);
  if (fd < 0 && errno == ENOENT) return kMissing;
  if (fd < 0 && (errno == EINVAL || errno == EISDIR)) return "not a regular file";
  if (fd < 0) return std::string("cannot read (") + strerror(errno) + ")";
  close(fd);
  if ((size_t)status.st_size > kMostBytes) return "too large for a content file";
  int error = 0;
  if (!input_read_regular_file(path, bytes, &error))
    return std::string("cannot read (") + strerror(error) + ")";
  return "";
}

// What is wrong with the content file at `path`, or "".
std::string dataFileFault(const std::string& path, const std::string& name) {
  std::string bytes;
  std::string fault = readContent(path, &bytes);
  return fault.empty() ? contentFault(name, bytes) : fault;
}

}  // namespace

std::vector<std::string> showDataFiles() {
  std::vector<std::string> names = {SHOW_SOUND_TRACK};
  names.insert(names.end(), std::begin(kPictures), std::end(kPictures));
  names.insert(names.end(), std::begin(kShaders), std::end(kShaders));
  for (const std::string& track : trackNames()) names.push_back("sync_" + track + ".track");
  names.push_back(kModel);  // last: its check is the slowest
  return names;
}

std::vector<std::string> showOptionalDataFiles() { return {SHOW_TEMPO_FILE, SHOW_SECTIONS_FILE}; }

std::vector<ShowFolderFault> showFolderFaults(const std::string& dir) {
  std::string folder = cli_absolute(dir);
  std::string data = folder + "/data";
  struct stat status;
  if (stat(data.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
    return {{"not a show folder (no data folder in it)", folder}};
  std::vector<ShowFolderFault> faults;
  for (const std::string& name : showDataFiles()) {
    std::string fault = dataFileFault(data + "/" + name, name);
    if (!fault.empty()) faults.push_back({fault, data + "/" + name});
  }
  // Shows made before the song's tempo and sections were kept have neither.
  for (const std::string& name : showOptionalDataFiles()) {
    std::string fault = dataFileFault(data + "/" + name, name);
    if (!fault.empty() && fault != kMissing) faults.push_back({fault, data + "/" + name});
  }
  return faults;
}

void showFolderUse(const char* program, const std::string& dir) {
  std::vector<ShowFolderFault> faults = showFolderFaults(dir);
  if (faults.empty() && resdir_set_show(dir.c_str())) return;
  if (faults.empty()) faults.push_back({"not a show folder (its data folder is elsewhere)", dir});
  const char* name = cli_program_name(program);
  for (size_t i = 0; i + 1 < faults.size(); ++i)
    fprintf(stderr, "%s: %s: %s\n", name, faults[i].what.c_str(), faults[i].path.c_str());
  cli_fail_on(program, faults.back().what, faults.back().path);
}
