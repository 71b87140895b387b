// The text boxes grown along a line of an image file, as the flat exports GetRectPos and GetRectPosVehicleNum give
// them: each call loads the file into a local image and runs a local CLineToRect; the engine's state is not involved.
#pragma once

// The box of the text along (*left, *top)-(*right, *bottom), written back through the same pointers, with the boxed
// part saved to savePath. 0 when a box was found and written, 1 otherwise (a missing pointer, a file that does not
// load, points outside the image, a failed save). The vehicle-number form reads light characters on a dark plate
// too and gives the box relative to the search window.
int BoxAlongLine(const wchar_t* imagePath, int* left, int* top, int* right, int* bottom, int type,
                 const wchar_t* savePath);
int VehicleNumBoxAlongLine(const wchar_t* imagePath, int* left, int* top, int* right, int* bottom, int type,
                           const wchar_t* savePath);
