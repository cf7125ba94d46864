/*
 * Sets out many kinds of C++ declaration and definition side by side: free functions, members
 * defined inside and outside their class, constructors with initializer lists, destructors,
 * operators, nested types, templates, a typedef, enums, prototypes, a multi-line macro and an
 * extern "C" block, in namespaces of several depths. Nothing calls anything else, and the bodies
 * return fixed or simple values. The comments at the top hold an apostrophe, parentheses and
 * braces, so any pass that counts brackets has to skip comment text first. The later part repeats
 * one block shape under new names: an enum, a class template with inline members, out-of-class
 * member definitions, and a static function after the namespace closes.
 */
#include <vector>
// a line comment that isn't code
/* a block comment: it's (not) { code } */
namespace outer {
namespace inner {
int twice(int x) { return 2 * x; }
}
// The first base ends in '>>', which closes two template argument lists at once, and a second base
// follows after the comma.
class A : public Base<std::vector<int>>, private B {
public:
    // The initializer list puts a colon and parenthesized members between the parameter list and
    // the body's brace.
    A() : m_x(0), m_y(1) {}
    virtual ~A() {}
    int get() const { return m_x; }
    // An operator member, whose name is the keyword operator plus symbols rather than a plain
    // identifier.
    bool operator==(const A &o) const { return true; }
    // A declaration only: it ends in a semicolon, with no body and an unnamed parameter.
    void declared(int);
    // A struct nested in the class, whose own inline member closes on the same line before the
    // class goes on.
    struct Inner { void h() {} };
private:
    // The braces of a member initializer belong to a value, not to a body.
    int m_x{0};
    int m_y;
};
}
// An out-of-class definition whose braces sit on the lines below the qualified name.
void A::f(int a, char *b)
{
}
int B::h() { return 0; }
// A::f and A::g each appear again further down with other parameter lists, so one qualified name
// is defined more than once.
void A::g() {}
static int helper(std::string s) { return 1; }
// The template head and the whole definition share one line.
template <class T> T maxOf(T a, T b) { return a; }
// A typedef of an unnamed struct, whose name comes after the closing brace.
typedef struct { int a; } Point;
// The braces of an enum hold enumerators, not statements.
enum Color { Red, Green };
// The brace initializer m{1} comes before the constructor body, so the first brace after the
// closing parenthesis is not the body.
class C { C() : m{1} {} void k() {} };
// A prototype only, ending in a semicolon.
int prototype(int);
int later(int)
{
}
// An out-of-class destructor, with the tilde after the qualifier.
A::~A() {}
// The return type is a reference, and the operator name is qualified.
A &A::operator+=(const A &o) { return *this; }
void A::f() {}
void B::h() {}
void A::g(std::string s)
{
}
// Members follow a nested struct here, so the nested struct's closing brace must not be taken as
// the end of the class.
class D {
    int get() const { return 0; }
    struct E { void e() {} };
    int after() { return 1; }
};
namespace n {
int inside() { return 1; }
namespace deeper { struct S { void s() {} }; void t() {} }
}
// A free function after two namespaces have closed on the line before.
int loose(int x) { return x; }
// The backslash carries the macro onto the next line, so those braces are macro text.
#define M(x) \
  { x }
extern "C" {
// The extern "C" braces form a linkage block, not a namespace or a class.
int fromC(void) { return 0; }
}
// A qualifier two names deep.
void A::B::nested() {}
// The template head is on its own line, and the qualifier on the next carries template arguments.
template <class T>
T Box<T>::get() const { return t; }
// Three structs nest on one line, and a member of the outermost one follows once the inner ones
// close.
struct O { struct I { struct J { void j() {} }; }; void f() {} };
// Delmito1: montor sunto
#include <vector>
/* block comment: it's (not) {code} */
namespace sasa {

enum Delmito1Kind { First, Second, Third };

// As above, the template head stands alone and the class with two bases follows.
template <class T>
class Delmito1 : public Base<T>, private Other {
public:
    Delmito1() : m_value(0), m_count(1) {}
    virtual ~Delmito1() {}
    // A member body over several lines, holding an if with its braces on one line.
    int risa(int a, const std::string &s) const
    {
        if (a > 0) { return a * 2; }
        return static_cast<int>(s.size()) + m_value;
    }
    int monvex(int a, const std::string &s) const
    {
        if (a > 0) { return a * 2; }
        return static_cast<int>(s.size()) + m_value;
    }
    void declared(int x);
    bool operator==(const Delmito1 &o) const { return m_value == o.m_value; }
private:
    int m_value;
    int m_count{0};
};

// Out-of-class definitions follow the class, each over several lines and ending in a line comment.
void Delmito1::mito(int x, char *buffer)
{
    for (int i = 0; i < x; ++i)
        buffer[i] = 'a';
    // done
}

void Delmito1::todel(int x, char *buffer)
{
    for (int i = 0; i < x; ++i)
        buffer[i] = 'a';
    // done
}

void Delmito1::sadelmon(int x, char *buffer)
{
    for (int i = 0; i < x; ++i)
        buffer[i] = 'a';
    // done
}

} // namespace

// A static function after the namespace's closing brace, with a block comment after its statement.
static double pramonsun(double v, double w)
{
    return v / w; /* ratio */
}

// Monrito2: dorsa pelpeltor
#include <vector>
/* block comment: it's (not) {code} */
namespace vexpravex {

enum Monrito2Kind { First, Second, Third };

template <class T>
class Monrito2 : public Base<T>, private Other {
public:
    Monrito2() : m_value(0), m_count(1) {}
    virtual ~Monrito2() {}
    int dorzenpel(int a, const std::string &s) const
    {
        if (a > 0) { return a * 2; }
        return static_cast<int>(s.size()) + m_value;
    }
    int rimonsa(int a, const std::string &s) const
    {
        if (a > 0) { return a * 2; }
        return static_cast<int>(s.size()) + m_value;
    }
    void declared(int x);
    bool operator==(const Monrito2 &o) const { return m_value == o.m_value; }
private:
    int m_value;
    int m_count{0};
};

// This block has one out-of-class definition, where the block before it has three.
void Monrito2::deldorsa(int x, char *buffer)
{
    for (int i = 0; i < x; ++i)
        buffer[i] = 'a';
    // done
}

} // namespace

static double rizen(double v, double w)
{
    return v / w; /* ratio */
}

// Tordorpel3: rilo ritoqua
#include <vector>
/* block comment: it's (not) {code} */
namespace quamitor {

enum Tordorpel3Kind { First, Second, Third };

template <class T>
class Tordorpel3 : public Base<T>, private Other {
public:
    Tordorpel3() : m_value(0), m_count(1) {}
    virtual ~Tordorpel3() {}
    int torpramon(int a, const std::string &s) const
    {
        if (a > 0) { return a * 2; }
        return static_cast<int>(s.size()) + m_value;
    }
    int tosunqua(int a, const std::string &s) const
    {
        if (a > 0) { return a * 2; }
        return static_cast<int>(s.size()) + m_value;
    }
    void declared(int x);
    bool operator==(const Tordorpel3 &o) const { return m_value == o.m_value; }
private:
    int m_value;
    int m_count{0};
};

void Tordorpel3::mimi(int x, char *buffer)
{
    for (int i = 0; i < x; ++i)
        buffer[i] = 'a';
    // done
}

} // namespace

static double riprapel(double v, double w)
{
    return v / w; /* ratio */
}

// Lodelsa4: satormi delri
#include <vector>
/* block comment: it's (not) {code} */
namespace delvex {

enum Lodelsa4Kind { First, Second, Third };

template <class T>
class Lodelsa4 : public Base<T>, private Other {
public:
    Lodelsa4() : m_value(0), m_count(1) {}
    virtual ~Lodelsa4() {}
    int dorpra(int a, const std::string &s) const
    {
        if (a > 0) { return a * 2; }
        return static_cast<int>(s.size()) + m_value;
    }
    int quakadel(int a, const std::string &s) const
    {
        if (a > 0) { return a * 2; }
        return static_cast<int>(s.size()) + m_value;
    }
    int torzendel(int a, const std::string &s) const
    {
        if (a > 0) { return a * 2; }
        return static_cast<int>(s.size()) + m_value;
    }
    void declared(int x);
    bool operator==(const Lodelsa4 &o) const { return m_value == o.m_value; }
private:
    int m_value;
    int m_count{0};
};

// Three out-of-class definitions again, each with a name not declared in the class above.
void Lodelsa4::pelmi(int x, char *buffer)
{
    for (int i = 0; i < x; ++i)
        buffer[i] = 'a';
    // done
}

void Lodelsa4::mimimon(int x, char *buffer)
{
    for (int i = 0; i < x; ++i)
        buffer[i] = 'a';
    // done
}

void Lodelsa4::mitosun(int x, char *buffer)
{
    for (int i = 0; i < x; ++i)
        buffer[i] = 'a';
    // done
}

} // namespace

static double sunpel(double v, double w)
{
    return v / w; /* ratio */
}

// Monzen5: monka montor
#include <vector>
/* block comment: it's (not) {code} */
namespace risun {

enum Monzen5Kind { First, Second, Third };

template <class T>
class Monzen5 : public Base<T>, private Other {
public:
    Monzen5() : m_value(0), m_count(1) {}
    virtual ~Monzen5() {}
    int lotor(int a, const std::string &s) const
    {
        if (a > 0) { return a * 2; }
        return static_cast<int>(s.size()) + m_value;
    }
    int dormonmon(int a, const std::string &s) const
    {
        if (a > 0) { return a * 2; }
        return static_cast<int>(s.size()) + m_value;
    }
    int peldordor(int a, const std::string &s) const
    {
        if (a > 0) { return a * 2; }
        return static_cast<int>(s.size()) + m_value;
    }
    int ridelmon(int a, const std::string &s) const
    {
        if (a > 0) { return a * 2; }
        return static_cast<int>(s.size()) + m_value;
    }
    int lodorpra(int a, const std::string &s) const
    {
        if (a > 0) { return a * 2; }
        return static_cast<int>(s.size()) + m_value;
    }
    void declared(int x);
    bool operator==(const Monzen5 &o) const { return m_value == o.m_value; }
private:
    int m_value;
    int m_count{0};
};

void Monzen5::suntor(int x, char *buffer)
{
    for (int i = 0; i < x; ++i)
        buffer[i] = 'a';
    // done
}

void Monzen5::kaqua(int x, char *buffer)
{
    for (int i = 0; i < x; ++i)
        buffer[i] = 'a';
    // done
}

// lotor is also an inline member above with another parameter list, so one name here has two
// signatures.
void Monzen5::lotor(int x, char *buffer)
{
    for (int i = 0; i < x; ++i)
        buffer[i] = 'a';
    // done
}

} // namespace

static double torvex(double v, double w)
{
    return v / w; /* ratio */
}

// Vexsunvex6: vexsundor kakalo
#include <vector>
/* block comment: it's (not) {code} */
namespace losuntor {

enum Vexsunvex6Kind { First, Second, Third };

template <class T>
class Vexsunvex6 : public Base<T>, private Other {
public:
    Vexsunvex6() : m_value(0), m_count(1) {}
    virtual ~Vexsunvex6() {}
    int torrivex(int a, const std::string &s) const
    {
        if (a > 0) { return a * 2; }
        return static_cast<int>(s.size()) + m_value;
    }
    int vexdor(int a, const std::string &s) const
    {
        if (a > 0) { return a * 2; }
        return static_cast<int>(s.size()) + m_value;
    }
    int zensun(int a, const std::string &s) const
    {
        if (a > 0) { return a * 2; }
        return static_cast<int>(s.size()) + m_value;
    }
    int kadortor(int a, const std::string &s) const
    {
        if (a > 0) { return a * 2; }
        return static_cast<int>(s.size()) + m_value;
    }
    int monmi(int a, const std::string &s) const
    {
        if (a > 0) { return a * 2; }
        return static_cast<int>(s.size()) + m_value;
    }
    void declared(int x);
    bool operator==(const Vexsunvex6 &o) const { return m_value == o.m_value; }
private:
    int m_value;
    int m_count{0};
};

// dorpra is also a member name in an earlier class and namespace.
void Vexsunvex6::dorpra(int x, char *buffer)
{
    for (int i = 0; i < x; ++i)
        buffer[i] = 'a';
    // done
}

void Vexsunvex6::zenrimi(int x, char *buffer)
{
    for (int i = 0; i < x; ++i)
        buffer[i] = 'a';
    // done
}

void Vexsunvex6::miripra(int x, char *buffer)
{
    for (int i = 0; i < x; ++i)
        buffer[i] = 'a';
    // done
}

} // namespace

static double delka(double v, double w)
{
    return v / w; /* ratio */
}

// Peldel7: tordeldel kamon
#include <vector>
/* block comment: it's (not) {code} */
namespace sasun {

enum Peldel7Kind { First, Second, Third };

template <class T>
class Peldel7 : public Base<T>, private Other {
public:
    Peldel7() : m_value(0), m_count(1) {}
    virtual ~Peldel7() {}
    int losun(int a, const std::string &s) const
    {
        if (a > 0) { return a * 2; }
        return static_cast<int>(s.size()) + m_value;
    }
    int vexzenlo(int a, const std::string &s) const
    {
        if (a > 0) { return a * 2; }
        return static_cast<int>(s.size()) + m_value;
    }
    int deltotor(int a, const std::string &s) const
    {
        if (a > 0) { return a * 2; }
        return static_cast<int>(s.size()) + m_value;
    }
    void declared(int x);
    bool operator==(const Peldel7 &o) const { return m_value == o.m_value; }
private:
    int m_value;
    int m_count{0};
};

void Peldel7::deldelka(int x, char *buffer)
{
    for (int i = 0; i < x; ++i)
        buffer[i] = 'a';
    // done
}

void Peldel7::prakadel(int x, char *buffer)
{
    for (int i = 0; i < x; ++i)
        buffer[i] = 'a';
    // done
}

} // namespace

// The last function's signature, in the same static shape as the ones after each earlier block.
static double deldor(double v, double w)
