// The definitions are data; this unit only gives the resource library something to build.
namespace report {
int definitionCount()
{
    return 3;
}
} // namespace report
