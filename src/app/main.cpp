#include "app/run.h"

int main()
{
    kole::app::run();
}
