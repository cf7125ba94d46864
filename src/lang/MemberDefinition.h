#pragma once

#include <QString>

class Buffer;
class TypeSettings;

// Why no member definition could be made.
enum class MemberDefinitionError { None, ClassNotFound, NotMemberFunction };

// The empty out-of-class definition of the member function declared on the line of position: its return part,
// the class name, "::", the name and parameters as written, what follows up to ';' and the rest of the line,
// then "{" and "}" on lines of their own, each line ended by newLine. The class is the nearest one above
// defined from column 1. On success position moves to the start of the line after the declaration; on failure
// the text is empty, error says why and position is unchanged.
QString memberDefinitionText(const Buffer &buffer, const TypeSettings *settings, const QString &newLine,
                             int &position, MemberDefinitionError &error);
