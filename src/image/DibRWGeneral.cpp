#include "image/DibReaderWriter.h"

#include "image/Dib.h"

int CDibRWGeneral::LoadPage(CDib*, const wchar_t*, int) { return 1; }
int CDibRWGeneral::Load(CDib*, const wchar_t*, unsigned long) { return 0; }
int CDibRWGeneral::Load(CDib*, const unsigned char*, int, int) { return 0; }
int CDibRWGeneral::Save(CDib*, const wchar_t*, unsigned long) { return 0; }
int CDibRWGeneral::ReadImageInfo(const wchar_t*, int&, int&, int&, int&, int&, int&) { return 1; }
int CDibRWGeneral::LoadThumbnail(CDib*, const wchar_t*, int, int) { return 1; }
int CDibRWGeneral::GetPageCount(const wchar_t*) { return 0; }
int CDib::Load(const char*) { return 1; }
