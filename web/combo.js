// The settings window's list of time limits: an editable field with a list that opens under it,
// as the desktop's combo box behaves.
import { $, on } from './windows.js';

const combo = $("Form4_ComboBox1");
const comboList = $("Form4_ComboBox1_List");
const comboItems = Array.from(comboList.children);
export const Form4 = {
  Select(index) {
    combo.value = comboItems[index].textContent;
    Form4.Highlight(index);
  },
  Highlight(index) {
    comboItems.forEach((item, i) => item.setAttribute("aria-selected", String(i === index)));
    if (index >= 0) {
      combo.setAttribute("aria-activedescendant", comboItems[index].id);
      // A closed list scrolls when it opens (OpenList): scrolling it closed would only make
      // the page work out its style, as at the start.
      if (!comboList.hidden) {
        comboItems[index].scrollIntoView({block: "nearest"});
      }
    } else {
      combo.removeAttribute("aria-activedescendant");
    }
  },
  // The entry the field's text names; a text that is none of them chooses none (-1).
  SelectedIndex() {
    return comboItems.findIndex((item) => item.textContent === combo.value);
  },
  OpenList(open) {
    comboList.hidden = !open;
    combo.setAttribute("aria-expanded", String(open));
    if (open) {
      Form4.Highlight(Form4.SelectedIndex());
    }
  },
};
Form4.Highlight(0);
on($("Form4_ComboBox1_Open"), "pointerdown", (event) => {
  event.preventDefault();
  combo.focus();
  Form4.OpenList(comboList.hidden);
});
on(comboList, "pointerdown", (event) => {
  event.preventDefault();
  const item = event.target.closest("li");
  if (item) {
    Form4.Select(comboItems.indexOf(item));
    Form4.OpenList(false);
  }
});
on(combo, "input", () => Form4.Highlight(Form4.SelectedIndex()));
on(combo, "blur", () => Form4.OpenList(false));
on(combo, "keydown", (event) => {
  const open = !comboList.hidden;
  const at = open ? comboItems.findIndex((i) => i.getAttribute("aria-selected") === "true")
                  : Form4.SelectedIndex();
  if ((event.key === "ArrowDown" && event.altKey) || event.key === "F4") {
    Form4.OpenList(!open);
  } else if (event.key === "ArrowDown" || event.key === "ArrowUp") {
    const next = Math.min(14, Math.max(0, at + (event.key === "ArrowDown" ? 1 : -1)));
    if (open) {
      Form4.Highlight(next);
    } else {
      Form4.Select(next);
    }
  } else if (open && event.key === "Enter") {
    if (at >= 0) {
      Form4.Select(at);
    }
    Form4.OpenList(false);
  } else if (open && event.key === "Escape") {
    Form4.OpenList(false);
  } else {
    return;
  }
  event.preventDefault();
});
