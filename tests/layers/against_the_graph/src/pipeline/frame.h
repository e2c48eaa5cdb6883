// A pipeline header, included against the graph below.
#pragma once
