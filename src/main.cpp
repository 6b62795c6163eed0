/*
 * Program entry, which only runs shell_main; falling off the end of main returns zero.
 */
#include "start_up.h"

int main()
{
    vornik::shell_main();
}
