// The lower fixture layer: it calls a function of the upper layer, which its row does not name. It declares the
// function itself, as a call past the include check would.
int TopCount();

int BottomCount()
{
    return TopCount() + 1;
}
