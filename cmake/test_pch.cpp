// Holds the precompiled test header that every test program reuses.
int main()
{
    return 0;
}
