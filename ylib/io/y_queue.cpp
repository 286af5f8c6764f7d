// Circular doubly linked queues around a head node.
#include "io/y_io.h"

void Y_ENQUE(Y_QNODE *node, Y_QNODE *head) {
  Y_QNODE *tail = head->PREV;
  tail->NEXT = node;
  node->PREV = tail;
  node->NEXT = head;
  head->PREV = node;
}

void Y_DEQUE(Y_QNODE *node) {
  Y_QNODE *prev = node->PREV;
  Y_QNODE *next = node->NEXT;
  prev->NEXT = next;
  next->PREV = prev;
}
