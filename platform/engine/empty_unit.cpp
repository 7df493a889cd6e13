// Keeps a library target linkable while its folder has no sources of its own.
namespace sw::detail {
int emptyUnitAnchor = 0;
}
