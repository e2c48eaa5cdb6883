// A header of the tests' support.
#pragma once
