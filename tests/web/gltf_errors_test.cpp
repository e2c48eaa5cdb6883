// What the glTF reader makes of hostile documents, the same in the native build and in the WebAssembly
// build (run in Node), which has no exception catching: a throw there would end the program instead of
// giving an error. Each input comes with the one outcome both builds must give, the error text or the
// positions read. A plain program, so that emcc needs no test library: it prints each difference and exits 1.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "scene/mesh_reader_gltf.h"

namespace {

int failures = 0;

const char* const Asset = "{\"asset\":{\"version\":\"2.0\"}";
// One triangle (0,0,0) (1,0,0) (0,1,0) as a data address.
const char* const Triangle =
    "\"buffers\":[{\"byteLength\":36,\"uri\":\"data:application/octet-stream;base64,"
    "AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA\"}],"
    "\"bufferViews\":[{\"buffer\":0,\"byteLength\":36}],"
    "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":3,\"type\":\"VEC3\"}],"
    "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0}}]}],\"nodes\":[{\"mesh\":0}],"
    "\"scenes\":[{\"nodes\":[0]}]";

std::string Doc(const std::string& members) { return std::string(Asset) + "," + members + "}"; }

// A binary container around `json`, with a BIN chunk of `bin` bytes.
std::string Glb(std::string json, size_t bin) {
  while (json.size() % 4) json += ' ';
  std::string out;
  auto u32 = [&out](uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  out += "glTF";
  u32(2);
  u32(static_cast<uint32_t>(20 + json.size() + (bin ? 8 + bin : 0)));
  u32(static_cast<uint32_t>(json.size()));
  u32(0x4E4F534Au);
  out += json;
  if (bin) {
    u32(static_cast<uint32_t>(bin));
    u32(0x004E4942u);
    out += std::string(bin, '\0');
  }
  return out;
}

std::string Outcome(const std::string& input) {
  const kalvor::GltfReadResult r = kalvor::ReadGltfMesh(reinterpret_cast<const uint8_t*>(input.data()),
                                                        input.size(), nullptr, 1000);
  if (!r.error.empty()) return "error: " + r.error;
  std::string out = std::to_string(r.triangles.size()) + " triangles:";
  for (const kalvor::Float3& p : r.positions) {
    char text[80];
    std::snprintf(text, sizeof text, " %.9g %.9g %.9g", p.x, p.y, p.z);
    out += text;
  }
  return out;
}

void Check(const char* what, const std::string& input, const std::string& want) {
  const std::string got = Outcome(input);
  if (got == want) return;
  std::printf("%s:\n  got  %s\n  want %s\n", what, got.c_str(), want.c_str());
  ++failures;
}

}  // namespace

int main() {
  const std::string read = "1 triangles: 0 0 0 1 0 0 0 1 0";
  Check("a model", Doc(Triangle), read);
  Check("broken syntax", "{\"asset\":{\"version\":\"2.0\"},\n\"nodes\":[1,]}",
        "error: malformed JSON: parse error at line 2, column 12: syntax error while parsing value - unexpected ']'; "
        "expected '[', '{', or a literal");
  Check("a number out of range", Doc("\"nodes\":[{\"mesh\":1e999}]"),
        "error: malformed JSON: number overflow parsing '1e999'");
  Check("invalid UTF-8", Doc("\"nodes\":[{\"name\":\"\xFF\"}]"),
        "error: malformed JSON: parse error at line 1, column 46: syntax error while parsing value - invalid "
        "string: ill-formed UTF-8 byte; last read: '\"\xFF'");
  Check("nesting past the stack", std::string(100000, '['), "error: the JSON is nested deeper than 64 levels");
  Check("deep extras within the limit", Doc(std::string(Triangle) + ",\"extras\":" + std::string(62, '[') +
                                            std::string(62, ']')),
        read);
  // A 64-bit size the WebAssembly build's 32-bit size_t would cut to a small one.
  Check("a count past 32 bits", Doc(std::string(Triangle).replace(std::string(Triangle).find("\"count\":3"), 9,
                                                                   "\"count\":4294967299")),
        "error: the count 4294967299 is past 4294967295");
  Check("an empty buffer in a container", Glb(Doc("\"buffers\":[{\"byteLength\":0}]"), 4),
        "error: a buffer has a byteLength of 0");
  Check("images the decoder would refuse", Doc(std::string(Triangle) +
                                               ",\"images\":[{\"uri\":\"data:image/png;base64,\"},{\"uri\":\"x\"}]"),
        read);
  Check("a value of the wrong type", Doc("\"nodes\":[{\"mesh\":\"zero\"}],\"scenes\":[{\"nodes\":[0]}]"),
        "0 triangles:");
  Check("not JSON at all", std::string("\x4D\x4D\x10\x00", 4), "error: malformed JSON: parse error at line 1, column 1: "
        "syntax error while parsing value - invalid literal; last read: 'M'");
  std::printf("%s\n", failures == 0 ? "glTF errors: every case as expected" : "glTF errors: differences above");
  return failures == 0 ? 0 : 1;
}
