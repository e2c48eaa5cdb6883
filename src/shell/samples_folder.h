// Where the installed sample models are: share/kalvor/samples beside the bin/ folder that holds the program,
// whatever the prefix. The file chooser opens there when a viewer starts without a model.
#pragma once

#include <string>

namespace kalvor {

// The samples folder for a program at `executablePath` (<prefix>/bin/NAME gives <prefix>/share/kalvor/samples)
// when that folder exists; empty otherwise (a build tree, a program moved on its own).
std::string SamplesFolderFor(const std::string& executablePath);

// The same for the running program, found through /proc/self/exe.
std::string SamplesFolder();

}  // namespace kalvor
