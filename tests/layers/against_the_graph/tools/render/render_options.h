// A header of the command line.
#pragma once
