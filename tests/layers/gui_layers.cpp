// Linked with every object of the QtGui-only libraries and QtGui itself, no
// more: a call into QtWidgets or QtPrintSupport anywhere in them, used or
// not, fails this link and so the build.
int main() {
    return 0;
}
