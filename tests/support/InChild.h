#pragma once
#include <QByteArray>
#include <functional>

// Runs body in a forked child and returns what it wrote to its pipe. The child ends with
// _exit, so nothing of the parent's (the temporary folder) is torn down twice; exitStatus
// gets the child's wait status.
QByteArray InChild(const std::function<QByteArray()>& body, int* exitStatus = nullptr);
