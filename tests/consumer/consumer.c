/* A host of the installed library: starts the engine on an engine directory, loads a photo under white light and
   shuts down. Usage: consumer <engine directory/> <photo>; exits 0 when all three steps succeed. */
#include "api/IDCardAPI.h"

#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s <engine directory/> <photo>\n", argv[0]);
        return 2;
    }
    wchar_t photo[1024];
    if (mbstowcs(photo, argv[2], 1024) >= 1024)
        return 2;
    int init = InitIDCardANSI("", 1, argv[1]);
    if (init != 0 || !bInitIDCard) {
        fprintf(stderr, "InitIDCardANSI = %d\n", init);
        return 1;
    }
    int load = LoadImageToMemory(photo, 1);
    FreeIDCard();
    printf("InitIDCardANSI = %d, LoadImageToMemory = %d, FreeIDCard done\n", init, load);
    return load == 0 && !bInitIDCard ? 0 : 1;
}
