// Ends a picture and counts it.
#pragma once

void fram(int& ncount);
