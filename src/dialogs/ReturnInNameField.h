#pragma once

class QDialog;
class QLineEdit;

/**
 * Return (or Enter) in field finishes the field's edit and nothing more: the line edit still
 * emits returnPressed and editingFinished, so its slot applies the text at once, but the key
 * no longer goes on to the dialog, whose default button would close it. The dialog stays
 * open, so every way of cancelling can still put back what the edit wrote; Return anywhere
 * else still presses the default button.
 */
void KeepOpenOnReturnIn(QDialog& dialog, QLineEdit& field);
