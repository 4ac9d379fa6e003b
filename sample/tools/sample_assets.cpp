// Makes the sample game's generated sources in a build folder, for odnpack to pack:
//   sample_assets pictures OUT                 PNG pictures: OUT/screens, OUT/rules, OUT/sprites, OUT/freeparts
//   sample_assets sea-movie OUT                PNG frames of the JPEG background movie: OUT/sea
//   sample_assets sounds OUT                   WAV music and sound effects: OUT/music, OUT/se
//   sample_assets voices LIST OUT [ESPEAK]     WAV voices spoken by espeak-ng: OUT/voices/chNN
//   sample_assets system-ini DESCRIPTION OUT   System.ini from its description
//   sample_assets movie OUT                    the movie's frames and sound: OUT/movie, for ffmpeg
#include <iostream>
#include <string>
#include <vector>

#include "sample/tools/extra_menu_pictures.h"
#include "sample/tools/movie.h"
#include "sample/tools/sea_movie.h"
#include "sample/tools/pictures.h"
#include "sample/tools/sounds.h"
#include "sample/tools/system_ini_description.h"
#include "tools/odnkit/file_io.h"

namespace {

int Usage() {
  std::cerr << "usage: sample_assets pictures OUT | sea-movie OUT | sounds OUT | voices LIST OUT [ESPEAK] | "
               "system-ini DESCRIPTION OUT | movie OUT\n";
  return 2;
}

int Report(bool ok, const std::string& what, const std::string& error) {
  if (ok) return 0;
  std::cerr << "sample_assets " << what << ": " << error << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  const std::string& command = args[0];
  std::string error;
  if (command == "pictures" && args.size() == 2)
    return Report(sample::WritePictures(args[1], &error) && sample::WriteExtraMenuPictures(args[1], &error), command,
                  error);
  if (command == "sea-movie" && args.size() == 2)
    return Report(sample::WriteSeaMovieFrames(args[1], &error), command, error);
  if (command == "sounds" && args.size() == 2)
    return Report(sample::WriteSynthesisedSounds(args[1], &error), command, error);
  if (command == "voices" && (args.size() == 3 || args.size() == 4))
    return Report(sample::WriteVoices(args[1], args[2], args.size() == 4 ? args[3] : "", &error), command, error);
  if (command == "movie" && args.size() == 2) return Report(sample::WriteMovieSources(args[1], &error), command, error);
  if (command == "system-ini" && args.size() == 3) {
    const std::optional<std::vector<uint8_t>> text = odnkit::ReadFileBytes(args[1], &error);
    if (!text) return Report(false, command, error);
    const std::optional<odnkit::SystemIniContent> content =
        sample::ParseSystemIniDescription(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()), &error);
    if (!content) return Report(false, command, args[1] + ": " + error);
    return Report(odnkit::WriteSystemIni(args[2], *content, &error), command, error);
  }
  return Usage();
}
