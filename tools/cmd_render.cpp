// render: a picture of a map as the editor's plan view draws it, without any display.
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "engine/mapload.h"
#include "engine/things.h"
#include "foundation/config.h"
#include "render/cairo/picture_cairo.h"
#include "render/picture.h"
#include "wad/map.h"
#include "wad/wad.h"

namespace tessaly::tool {

// Draws one map into a PNG file without a display. The arguments are split into three positions
// and an optional size, and the map is loaded with the same flags that editing uses. Its things
// then receive their properties from the configuration before the view is framed, rendered and
// written. A fault at one step is reported and ends the command, so later steps can rely on a
// loaded map.
const COMMAND kRenderCommand = {
    "render", "WAD MAP OUT.png [--size WxH]",
    "Draws MAP of WAD as the editor's plan view shows it in a new window: the whole map\n"
    "fitted with a margin, in any-object mode, with the 32-unit grid and the axes, in the\n"
    "default colours, things coloured by their types in the game configuration, and writes\n"
    "it to OUT.png (default size 1024x768, each side 1 to 32767 pixels).",
    RunRenderCommand};

namespace {

// Splits at the first x and parses both sides as decimal integers. "800x600" splits at index 3 and
// gives 800 and 600.
bool ParseSize(const std::string& text, int32_t& width, int32_t& height) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  const char* end = text.data() + text.size();
  auto w = std::from_chars(text.data(), text.data() + x, width);
  auto h = std::from_chars(text.data() + x + 1, end, height);
  // Both end pointers are checked because from_chars stops quietly at the first character it
  // cannot use: "10x20x30" parses 20 and stops at the second x, short of the end, and is refused.
  // An empty side or an overflowing number sets ec.
  return w.ec == std::errc() && w.ptr == text.data() + x && h.ec == std::errc() && h.ptr == end &&
         width >= 1 && height >= 1 && width <= kMaxViewSide && height <= kMaxViewSide;
}

}  // namespace

int RunRenderCommand(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  int32_t width = 1024, height = 768;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--size") {
      // The bound is tested first, so a final "--size" without a value is a usage error and not a
      // read past the end. When the option is repeated, the last one counts.
      if (i + 1 >= args.size() || !ParseSize(args[i + 1], width, height))
        return UsageError("--size needs WIDTHxHEIGHT, each 1 to 32767");
      // Steps over the value, which would otherwise be counted as a positional argument.
      ++i;
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 3) return UsageError("render takes three arguments: WAD MAP OUT.png");
  const std::string& wadPath = positional[0];
  const std::string& name = positional[1];
  const std::string& out = positional[2];

  WadPtr wad = OpenWadOrReport(wadPath);
  if (!wad) return kExitBadInput;
  const CONFIG* config = ToolGameConfig();
  MapPtr map = AllocateMapStructure();
  const int result = MapLoad(map.get(), wad.get(), name, EditingLoadFlags(config));
  if (result != MAPLOAD_OK) {
    ReportError(wadPath, 36, LoadFailure(name, result));
    return kExitBadInput;
  }
  // Must come after the load and before the drawing, because the picture colours things by what
  // their types say in the "__things" section.
  SetAllThingPropertiesFromType(map.get(), ConfigGetSubsection(config, u"__things"));

  // The writer returns its failure as text, and an empty string means the file was written.
  const std::string failure = WritePicturePng(RenderPlanView(*map, WholeMapFrame(*map, width, height)), out);
  if (!failure.empty()) {
    ReportError(out, "the picture cannot be written (" + failure + ")");
    return kExitBadInput;
  }
  std::printf("%s: %s drawn at %dx%d\n", out.c_str(), name.c_str(), width, height);
  return kExitOk;
}

}  // namespace tessaly::tool
