// The upper fixture layer: it calls the lower layer, which its row names.
int BottomCount();

int TopCount()
{
    return 2;
}

int TopTwice()
{
    return 2 * BottomCount();
}
